// kolu-image SUBCOMMAND ...: makes, inspects, fills and checks PC-98 disk images.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/standard_streams.h"
#include "tools/image_command.h"

namespace {

using kolu::tools::ImageExit;

struct Subcommand {
  std::string_view Name;
  int (*Run)(const std::vector<std::string>& args);
  std::string_view Summary;
};

constexpr Subcommand kSubcommands[] = {
    {"create", kolu::tools::ImageCreate, "make a blank formatted floppy or hard disk"},
    {"info", kolu::tools::ImageInfo, "show the container, geometry, partitions and filesystems"},
    {"ls", kolu::tools::ImageList, "list a folder"},
    {"get", kolu::tools::ImageGet, "copy files out"},
    {"put", kolu::tools::ImagePut, "copy files in"},
    {"mkdir", kolu::tools::ImageMakeDirectory, "make folders"},
    {"rm", kolu::tools::ImageRemove, "remove files and folders"},
    {"ren", kolu::tools::ImageRename, "rename a file or folder"},
    {"attrib", kolu::tools::ImageAttributes, "show or change attributes"},
    {"check", kolu::tools::ImageCheck, "look for damage"},
    {"convert", kolu::tools::ImageConvert, "write the disk into another container"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "Usage: kolu-image SUBCOMMAND ... (kolu-image SUBCOMMAND --help tells more)\n");
  for (const Subcommand& s : kSubcommands)
    std::fprintf(to, "  %-8.*s %.*s\n", static_cast<int>(s.Name.size()), s.Name.data(),
                 static_cast<int>(s.Summary.size()), s.Summary.data());
}

}  // namespace

int main(int argc, char** argv) {
  kolu::host::OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    Usage(stderr);
    return kolu::tools::Exit(ImageExit::kUsage);
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("kolu-image %s\n", KOLU_VERSION);
    return 0;
  }
  for (const Subcommand& s : kSubcommands)
    if (s.Name == args[0]) {
      const int exit = s.Run({args.begin() + 1, args.end()});
      if (std::fflush(stdout) != 0 && exit == 0) return kolu::tools::Exit(ImageExit::kIo);
      return exit;
    }
  std::fprintf(stderr, "kolu-image: unknown subcommand %s\n", args[0].c_str());
  Usage(stderr);
  return kolu::tools::Exit(ImageExit::kUsage);
}
