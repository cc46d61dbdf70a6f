// velnari-langc: the same commands without the built-in data, which the build makes with it.
#include "tools/lang/LangTool.h"

int main(int argc, char** argv) {
  return velnari::RunLangTool(std::vector<std::string>(argv + 1, argv + argc), nullptr);
}
