#include "manager/Burner.h"

#include <csignal>
#include <sstream>
#include <system_error>

#include "core/Exception.h"
#include "core/Stream.h"
#include "manager/ExportFiles.h"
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
  check.insert(check.begin() + 1, {"-o", "/dev/null"});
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

// The files that are not regular files: mkisofs would make an empty entry of a FIFO or a device,
// or put a folder's contents in its place, and end well, leaving the song off the disc.
std::string NotRegularFiles(const std::vector<std::string>& paths) {
  std::vector<FileProblem> refused;
  for (const std::string& path : paths) {
    const RegularFile file = OpenRegularFile(path);
    if (!file.fd) refused.push_back({path, WhyNotOpened(file)});
  }
  if (refused.empty()) return std::string();
  if (refused.size() == 1)
    return "The file '" + refused.front().path + "' cannot go on the disc: " + refused.front().why +
           ".\n\nNothing was burned.";
  return "These files cannot go on the disc:\n" + FileProblemLines(refused) + "\nNothing was burned.";
}

// What a program said, for the box: its last lines.
std::string Says(const std::string& program, std::string said, bool cut) {
  // A line cut at its start by the bound is left out.
  if (cut && said.find('\n') != std::string::npos) said.erase(0, said.find('\n') + 1);
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  return said.empty() ? std::string() : "\n\n" + program + " says:\n" + said;
}

constexpr size_t kWordsKept = 4096;

// The failure of a burn, told by the program that failed first. When cdrecord ends early (a
// drive it cannot open), mkisofs dies of SIGPIPE writing into the pipe: that is cdrecord's
// failure, not mkisofs's.
std::string BurnFailure(const ProgramEnd& image, const ProgramEnd& burn) {
  const int brokenPipe = 128 + SIGPIPE;
  const auto says = [](const char* program, const ProgramEnd& end) {
    return Says(program, end.errors, end.errors.size() >= kWordsKept);
  };
  if (image.status != 0 && image.status != brokenPipe)
    return "mkisofs could not build the disc image (exit status " + std::to_string(image.status) + ")." +
           says("mkisofs", image);
  if (burn.status != 0)
    return "cdrecord could not write the disc (exit status " + std::to_string(burn.status) + ")." +
           says("cdrecord", burn);
  if (image.status == brokenPipe)
    return "cdrecord ended before it had read the whole disc image, so the disc is not complete." +
           says("cdrecord", burn);
  return std::string();
}

}  // namespace

std::string BurnFiles(const std::vector<std::string>& paths, const std::string& deviceId) {
  if (paths.empty()) return "There are no files to burn.";
  if (!IsValidDeviceId(deviceId)) return "The burner's device id '" + deviceId + "' is not valid.\n\nScan again.";
  const std::string notRegular = NotRegularFiles(paths);
  if (!notRegular.empty()) return notRegular;
  // -f: a song that is a link goes on the disc as the file it points to, not as a link to a file
  // the disc lacks.
  const std::vector<std::string> options = {"mkisofs", "-quiet", "-r", "-J", "-joliet-long", "-f"};
  // A path is never taken for an option.
  std::vector<std::string> local;
  for (const std::string& path : paths) local.push_back(path.empty() || path[0] == '/' ? path : "./" + path);
  std::vector<std::string> image = options;
  image.insert(image.end(), local.begin(), local.end());
  std::vector<ProgramEnd> ends;
  try {
    // cdrecord starts writing with the first bytes it gets: a refusal of mkisofs halfway would
    // leave a spoilt disc, so the image is made once before the drive is touched.
    const std::string refused = CheckImage(options, local);
    if (!refused.empty()) return ImageRefused(refused, options, paths, local);
    // mkisofs writes the image into the pipe that cdrecord reads.
    ends = RunPipeline({image, {"cdrecord", "-pad", "dev=" + deviceId, "-"}}, kWordsKept);
  } catch (const std::system_error& e) {
    return std::string(e.what()) + ".\n\nAre mkisofs and cdrecord installed (Debian: genisoimage, wodim)?";
  }
  return BurnFailure(ends[0], ends[1]);
}
