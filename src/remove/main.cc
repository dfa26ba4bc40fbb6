// The entry point of the remove program: the real platform, the run.
#include "platform/failure.h"
#include "platform/system_platform.h"
#include "remove/remove_sequence.h"

int main(int argc, char** argv) {
  pendrake::InstallOutOfMemoryHandler();
  std::unique_ptr<pendrake::Platform> platform = pendrake::MakeSystemPlatform(argc, argv);
  return pendrake::RunRemove(*platform);
}
