// Small helpers shared by the test programs.
#pragma once

#include <string>

namespace velnari::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return m_Path; }
  // Path() joined with `name`.
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

 private:
  std::string m_Path;
};

// Sets (or, with nullptr, unsets) an environment variable for a scope and restores it afterwards.
class TScopedEnv {
 public:
  TScopedEnv(std::string name, const char* value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  std::string m_Name;
  bool m_HadValue = false;
  std::string m_OldValue;
};

// `prefix` followed by the decimal number: Numbered("v", 3) is "v3". Appended rather than written
// "v" + std::to_string(n), which GCC 12 at -O3 warns about wrongly (-Wrestrict).
std::string Numbered(const std::string& prefix, unsigned long long number);

// Whole-file helpers.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace velnari::test
