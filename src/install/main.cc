// The entry point: the real platform, the run.
#include "common/failure.h"
#include "install/install_sequence.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  pendrake::InstallOutOfMemoryHandler();
  std::unique_ptr<pendrake::Platform> platform = pendrake::MakeSystemPlatform(argc, argv);
  return pendrake::RunInstall(*platform);
}
