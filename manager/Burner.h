#pragma once
// The CD/DVD burner's contract with cdrecord and mkisofs, without windows. Both programs are
// found on PATH and started by argument vector, so no shell ever sees a path or a device id.
//   cdrecord -scanbus            lists the devices; a drive's line holds "CD-ROM", begins (after
//                                blanks and tabs) with its device id ended by a tab, and names
//                                vendor and product between single quotes, vendor first.
//   cdrecord -prcap dev=<id>     reports "Does write CD-R media" for a drive that can write.
//   mkisofs -quiet -r -J -joliet-long -f <paths> | cdrecord -pad dev=<id> -
//                                builds the image (Rock Ridge and Joliet names, so the names
//                                stay readable; linked files as the files they point to) and
//                                writes it to the disc. Each says on standard error why it fails.
#include <string>
#include <vector>

struct BurnerDevice {
  std::string name;  // vendor and product as cdrecord prints them
  std::string id;    // the cdrecord device id
};

// A device id is 1 to 15 letters, digits and , : . _ / - only; anything else never reaches a
// command line.
bool IsValidDeviceId(const std::string& id);

// The device id and name of a -scanbus line for a drive; false for any other line, and for a
// drive whose id is not valid.
bool ParseScanbusLine(const std::string& line, BurnerDevice& device);

// Runs the scan and asks each drive found whether it writes. In the order found.
std::vector<BurnerDevice> ProbeBurners();

// The burner list file: a line with the name, then a line with the device id, per burner.
bool WriteBurnerList(const std::string& file, const std::vector<BurnerDevice>& devices);
std::vector<BurnerDevice> ReadBurnerList(const std::string& file);

// Burns the files (absolute paths) to the device. Anything but a regular file (a FIFO, a folder,
// a device, a file gone) refuses the burn, named, before a program starts. mkisofs then makes the
// image once without the drive; when it cannot (a name Joliet refuses, two names it cannot tell
// apart, a file it cannot read), cdrecord is never started and the text names the files and gives
// mkisofs's own words. Empty when both programs ended with 0, else what went wrong, told by the
// program that failed first in its own words.
std::string BurnFiles(const std::vector<std::string>& paths, const std::string& deviceId);
