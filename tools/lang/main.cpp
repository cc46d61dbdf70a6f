// velnari-lang, with the program's built-in language data linked in.
#include "data/BuiltInData.h"
#include "tools/lang/LangTool.h"

int main(int argc, char** argv) {
  return velnari::RunLangTool(std::vector<std::string>(argv + 1, argv + argc),
                              &velnari::BuiltInTranslationData);
}
