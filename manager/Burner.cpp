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

namespace {

// What mkisofs said while it checked that it can make the image: empty when it can.
std::string CheckImage(const std::vector<std::string>& options, const std::vector<std::string>& paths) {
  // The whole image is made and thrown away: -print-size alone passes names that Joliet refuses
  // only while the directories are written.
  std::vector<std::string> check = options;
  check.insert(check.begin() + 1, {"-quiet", "-o", "/dev/null"});
  check.insert(check.end(), paths.begin(), paths.end());
  std::string said;
  const int status = RunProgramForErrors(check, &said);
  if (status == 0) return std::string();
  if (said.size() > 16384) said.resize(16384);  // enough for the box to name the files
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  return said.empty() ? "It ended with exit status " + std::to_string(status) + "." : said;
}

// The chosen files that mkisofs's words name, by path or by file name in parentheses.
std::vector<std::string> NamedIn(const std::string& said, const std::vector<std::string>& paths) {
  std::vector<std::string> named;
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (said.find(path) != std::string::npos || said.find("(" + name + ")") != std::string::npos)
      named.push_back(path);
  }
  return named;
}

// The refusal of the image, naming the files that cause it.
std::string ImageRefused(std::string said, const std::vector<std::string>& options,
                         const std::vector<std::string>& paths, const std::vector<std::string>& local) {
  std::vector<std::string> named = NamedIn(said, paths);
  if (named.empty()) {
    // mkisofs does not always name the file (with two names alike its encoding check shows only
    // a part of one): each file alone tells, in words that name it.
    for (size_t i = 0; i < paths.size(); ++i) {
      const std::string alone = CheckImage(options, {local[i]});
      if (alone.empty()) continue;
      if (named.empty()) said = alone;
      named.push_back(paths[i]);
    }
  }
  std::string text = "mkisofs cannot make the disc image, so nothing was burned.\n\n";
  if (named.size() == 1) text += "The file '" + named.front() + "' cannot go on the disc.\n\n";
  if (named.size() > 1) {
    text += "These files cannot go on the disc:\n";
    for (const std::string& path : named) text += "'" + path + "'\n";
    text += "\n";
  }
  return text + "mkisofs says:\n" + said;
}

}  // namespace

std::string BurnFiles(const std::vector<std::string>& paths, const std::string& deviceId) {
  if (paths.empty()) return "There are no files to burn.";
  if (!IsValidDeviceId(deviceId)) return "The burner's device id '" + deviceId + "' is not valid.\n\nScan again.";
  const std::vector<std::string> options = {"mkisofs", "-r", "-J", "-joliet-long"};
  // A path is never taken for an option.
  std::vector<std::string> local;
  for (const std::string& path : paths) local.push_back(path.empty() || path[0] == '/' ? path : "./" + path);
  std::vector<std::string> image = options;
  image.insert(image.end(), local.begin(), local.end());
  int imageStatus = -1, burnStatus = -1;
  try {
    // cdrecord starts writing with the first bytes it gets: a refusal of mkisofs halfway would
    // leave a spoilt disc, so the image is made once before the drive is touched.
    const std::string refused = CheckImage(options, local);
    if (!refused.empty()) return ImageRefused(refused, options, paths, local);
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
