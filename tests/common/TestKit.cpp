/*
 * Implements the shared test helpers: a folder made by mkdtemp and removed recursively on
 * destruction, an environment variable changed for a scope and then restored from a saved copy,
 * and whole-file reading and writing in binary mode.
 */
#include "tests/common/TestKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velnari::test {

TTempDir::TTempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable buffer;
  // data() gives one since C++17.
  std::string pattern = (std::filesystem::temp_directory_path() / "velnari-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_Path = pattern;
}

TTempDir::~TTempDir() {
  // Removal errors are swallowed, since a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(m_Path, ignored);
}

TScopedEnv::TScopedEnv(std::string name, const char* value) : m_Name(std::move(name)) {
  // The old value is copied before setenv or unsetenv can change the variable.
  if (const char* old = std::getenv(m_Name.c_str())) {
    m_HadValue = true;
    m_OldValue = old;
  }
  if (value) {
    ::setenv(m_Name.c_str(), value, 1);
  } else {
    ::unsetenv(m_Name.c_str());
  }
}

TScopedEnv::~TScopedEnv() {
  if (m_HadValue) {
    ::setenv(m_Name.c_str(), m_OldValue.c_str(), 1);
  } else {
    ::unsetenv(m_Name.c_str());
  }
}

std::string Numbered(const std::string& prefix, unsigned long long number) {
  return std::string(prefix).append(std::to_string(number));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace velnari::test
