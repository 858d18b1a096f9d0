#include "manager/Burner.h"

#include <sstream>
#include <system_error>

#include "core/Exception.h"
#include "core/Stream.h"
#include "platform/Process.h"

bool IsValidDeviceId(const std::string& id) {
  if (id.empty() || id.size() > 15) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' ||
                    c == ':' || c == '.' || c == '_' || c == '/' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ParseScanbusLine(const std::string& line, BurnerDevice& device) {
  if (line.find("CD-ROM") == std::string::npos) return false;
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const size_t tab = line.find('\t', start);
  if (tab == std::string::npos) return false;
  const std::string id = line.substr(start, tab - start);
  if (!IsValidDeviceId(id)) return false;
  const size_t vendorStart = line.find('\'');
  const size_t vendorEnd = vendorStart == std::string::npos ? vendorStart : line.find('\'', vendorStart + 1);
  const size_t productStart = vendorEnd == std::string::npos ? vendorEnd : line.find('\'', vendorEnd + 1);
  const size_t productEnd = productStart == std::string::npos ? productStart : line.find('\'', productStart + 1);
  if (productEnd == std::string::npos) return false;
  device.id = id;
  device.name = line.substr(vendorStart + 1, vendorEnd - vendorStart - 1) +
                line.substr(productStart + 1, productEnd - productStart - 1);
  return true;
}

std::vector<BurnerDevice> ProbeBurners() {
  std::vector<BurnerDevice> found;
  std::string scan;
  try {
    // cdrecord ends non-zero when it finds no drive at all; what it printed still counts.
    RunProgram({"cdrecord", "-scanbus"}, &scan);
  } catch (const std::system_error&) {
    return found;  // no cdrecord: no burner
  }
  std::istringstream lines(scan);
  std::string line;
  while (std::getline(lines, line)) {
    BurnerDevice device;
    if (!ParseScanbusLine(line, device)) continue;
    std::string capabilities;
    try {
      RunProgram({"cdrecord", "-prcap", "dev=" + device.id}, &capabilities);
    } catch (const std::system_error&) {
      continue;
    }
    if (capabilities.find("Does write CD-R media") != std::string::npos) found.push_back(device);
  }
  return found;
}

bool WriteBurnerList(const std::string& file, const std::vector<BurnerDevice>& devices) {
  try {
    Stream stream(file, "wb");
    for (const BurnerDevice& device : devices) {
      stream.WriteLine(device.name.c_str());
      stream.WriteLine(device.id.c_str());
    }
    stream.Close();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

std::vector<BurnerDevice> ReadBurnerList(const std::string& file) {
  std::vector<BurnerDevice> devices;
  try {
    Stream stream(file, "r");
    char name[4096];
    char id[4096];
    // A name without its id line ends the list.
    while (stream.ReadLine(name, sizeof name) && stream.ReadLine(id, sizeof id)) devices.push_back({name, id});
  } catch (const Exception&) {
    // A missing or unreadable list offers no burner.
  }
  return devices;
}

std::string BurnFiles(const std::vector<std::string>& paths, const std::string& deviceId) {
  if (paths.empty()) return "There are no files to burn.";
  if (!IsValidDeviceId(deviceId)) return "The burner's device id '" + deviceId + "' is not valid.\n\nScan again.";
  std::vector<std::string> image = {"mkisofs", "-r", "-J", "-joliet-long"};
  // A path is never taken for an option.
  for (const std::string& path : paths) image.push_back(path.empty() || path[0] == '/' ? path : "./" + path);
  int imageStatus = -1, burnStatus = -1;
  try {
    // mkisofs writes the image into the pipe that cdrecord reads.
    Pipe pipe = MakePipe();
    SpawnOptions imageOptions;
    imageOptions.out = ChildHandle::From(pipe.write.Get());
    imageOptions.err = ChildHandle::Inherit();
    ChildProcess imager(image, imageOptions);
    pipe.write.Reset();
    SpawnOptions burnOptions;
    burnOptions.in = ChildHandle::From(pipe.read.Get());
    burnOptions.out = ChildHandle::Inherit();
    burnOptions.err = ChildHandle::Inherit();
    ChildProcess burner({"cdrecord", "-pad", "dev=" + deviceId, "-"}, burnOptions);
    pipe.read.Reset();
    imageStatus = imager.Wait();
    burnStatus = burner.Wait();
  } catch (const std::system_error& e) {
    return std::string(e.what()) + ".\n\nAre mkisofs and cdrecord installed (Debian: genisoimage, wodim)?";
  }
  if (imageStatus != 0) return "mkisofs could not build the disc image (exit status " + std::to_string(imageStatus) + ").";
  if (burnStatus != 0) return "cdrecord could not write the disc (exit status " + std::to_string(burnStatus) + ").";
  return std::string();
}
