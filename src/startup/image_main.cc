// kolu-image SUBCOMMAND ...: makes, inspects, fills and checks PC-98 disk images.
//
// One table of subcommands, one function each (in tools/image_command.h); the first word
// chooses one, and its own words follow it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/standard_streams.h"
#include "tools/image_command.h"

namespace kolu::startup {
namespace {

using Args = std::vector<std::string>;

struct Subcommand {
  std::string_view Word;
  int (*Run)(const Args& args);
  std::string_view Summary;
};

constexpr Subcommand kSubcommands[] = {
    {"create", tools::ImageCreate, "make a blank formatted floppy or hard disk"},
    {"info", tools::ImageInfo, "show the container, geometry, partitions and filesystems"},
    {"ls", tools::ImageList, "list a folder"},
    {"get", tools::ImageGet, "copy files out"},
    {"put", tools::ImagePut, "copy files in"},
    {"mkdir", tools::ImageMakeDirectory, "make folders"},
    {"rm", tools::ImageRemove, "remove files and folders"},
    {"ren", tools::ImageRename, "rename a file or folder"},
    {"attrib", tools::ImageAttributes, "show or change attributes"},
    {"check", tools::ImageCheck, "look for damage"},
    {"convert", tools::ImageConvert, "write the disk into another container"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "Usage: kolu-image SUBCOMMAND ... (kolu-image SUBCOMMAND --help tells more)\n");
  for (const Subcommand& s : kSubcommands)
    std::fprintf(to, "  %-8.*s %.*s\n", static_cast<int>(s.Word.size()), s.Word.data(),
                 static_cast<int>(s.Summary.size()), s.Summary.data());
}

int RunImageTool(const Args& args) {
  using tools::Exit;
  using tools::ImageExit;
  if (args.empty()) {
    Usage(stderr);
    return Exit(ImageExit::kUsage);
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
    if (s.Word == args[0]) {
      const int exit = s.Run({args.begin() + 1, args.end()});
      // Output that never reached standard output makes a success a failure.
      if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && exit == 0) {
        std::fprintf(stderr, "kolu-image: the output could not be written\n");
        return Exit(ImageExit::kIo);
      }
      return exit;
    }
  std::fprintf(stderr, "kolu-image: unknown subcommand %s\n", args[0].c_str());
  Usage(stderr);
  return Exit(ImageExit::kUsage);
}

}  // namespace
}  // namespace kolu::startup

int main(int argc, char** argv) {
  // Before anything is opened, so that no file takes the place of a standard stream.
  kolu::host::OpenClosedStandardStreams();
  return kolu::startup::RunImageTool({argv + 1, argv + argc});
}
