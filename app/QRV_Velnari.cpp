#include "app/QRV_Velnari.h"

#include <cctype>
#include <cstdlib>

#include "app/InitApp.h"
#include "app/main_h.h"
#include "platform/AsciiText.h"
#include "support/FastShellLink.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// The name of a tag's element, in small letters, "/" kept for a closing tag: "<P align=x>" -> "p".
std::string TagName(std::string_view tag) {
  std::size_t end = 0;
  if (end < tag.size() && tag[end] == '/') ++end;
  while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  return AsciiLowerText(tag.substr(0, end));
}

void AppendUtf8(std::string& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out += '?';
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the entity starting at html[at] ('&') into `out`; returns the length consumed, or 0
// when it is no entity (the '&' then stands for itself).
std::size_t DecodeEntity(std::string_view html, std::size_t at, std::string& out) {
  const std::size_t semicolon = html.find(';', at);
  if (semicolon == std::string_view::npos || semicolon - at > 10) return 0;
  const std::string name = AsciiLowerText(html.substr(at + 1, semicolon - at - 1));
  if (name == "nbsp") {
    out += ' ';
  } else if (name == "amp") {
    out += '&';
  } else if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "quot") {
    out += '"';
  } else if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string digits = name.substr(hex ? 2 : 1);
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (digits.empty() || *end != '\0') return 0;
    AppendUtf8(out, code);
  } else {
    return 0;
  }
  return semicolon - at + 1;
}

// A line break in the plain text; the blanks before it are dropped.
void BreakLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

}  // namespace

std::string HtmlToPlainText(std::string_view html) {
  std::string out;
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      const std::size_t close = html.find('>', at);
      if (close == std::string_view::npos) {
        out.append(html.substr(at));  // not a tag: the text goes on to the end
        break;
      }
      const std::string name = TagName(html.substr(at + 1, close - at - 1));
      if (name == "br" || name == "/p") {
        BreakLine(out);
      } else if (name == "p" && !out.empty() && out.back() != '\n') {
        BreakLine(out);
      }
      at = close + 1;
    } else if (c == '&') {
      const std::size_t used = DecodeEntity(html, at, out);
      if (used == 0) out += '&';
      at += used == 0 ? 1 : used;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
      ++at;
    } else {
      out += c;
      ++at;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

// ----------------------------------------------------------------------------------------------
// The windowed program

TQRV_Velnari::TQRV_Velnari(TPlatform& platform, IWindowHost* host, std::vector<std::string> params)
    : m_Platform(platform), m_Host(host), m_Params(std::move(params)) {}

TQRV_Velnari::~TQRV_Velnari() {
  // The support window is linked to the wizard's dispatcher: it goes first.
  m_Support.reset();
  m_Wizard.reset();
}

bool TQRV_Velnari::Initialize() {
  // Unit initialisation: nothing is traced before the language data says whether to.
  Trace().SetEnabled(false);
  GetOS(m_Platform.OSVersion);
  if (!UnsupportedOS(AppData())) return true;
  m_Support = std::make_unique<TFormSupport>(m_Host, nullptr);
  m_Support->Terminate_App_Bad_OS(m_Platform.Executable.Path);
  m_Refused = true;
  m_Terminated = true;
  return false;
}

std::string TQRV_Velnari::RefusalText() const {
  if (!m_Refused || !m_Support) return {};
  return m_Support->Caption() + '\n' + HtmlToPlainText(m_Support->TextHTML_Support.Html()) + '\n';
}

void TQRV_Velnari::CreateWindows() {
  m_Wizard = std::make_unique<TFormWZ>(m_Platform, m_Host);
  WireServices(*m_Wizard);
  if (OnWizardMade) OnWizardMade(*m_Wizard);
  m_Wizard->FormCreate(m_Params);
  // Another wizard already runs: it came to the front, this one ends without a window.
  if (m_Terminated) return;
  EndWithTheWizardWindow(*m_Wizard);
  m_Support = std::make_unique<TFormSupport>(m_Host, &m_Wizard->Dispatcher());
  // The detail window was made by the wizard's creation and is not made twice.
  m_Wizard->AdoptStartupWindows(std::make_unique<TFormWait>(m_Host, &m_Wizard->Dispatcher()),
                                std::make_unique<TSplashScreen>(m_Host));
  if (OnSkinChosen) OnSkinChosen(m_Wizard->Skin());
  m_Wizard->Show();
  // The first activation: the window becomes the active one when it is first shown.
  m_Wizard->Activate();
}

void TQRV_Velnari::WireServices(TFormWZ& wizard) {
  wizard.Terminate = [this] { Terminate(); };
  if (m_Platform.Instance) {
    m_MainInstance = std::make_unique<TMainInstance>(*m_Platform.Instance);
    m_MainInstance->SetCommandLine(m_Params);
    m_MainInstance->Terminate = [this] { Terminate(); };
    m_MainInstance->OnSecondStart = [&wizard](const std::string&) { wizard.BringToFront(); };
    wizard.CheckSingleInstance = [this](const std::string& title) {
      m_MainInstance->SetApplicationTitle(title);
      m_MainInstance->Check(title);
    };
    wizard.IsFirstInstance = [this] { return m_MainInstance->IsFirstInstance(); };
  }
  if (m_Platform.Registry) {
    wizard.CreateDesktopShortcut = [this] {
      TFastShellLink link(*m_Platform.Registry);
      CreateVadrelDesktopShortcut(link, AppData().ProductName, m_Platform.Executable.Path);
    };
  }
}

void TQRV_Velnari::EndWithTheWizardWindow(TFormWZ& wizard) {
  // The wizard window is the main window: once it really closes (its own handlers may refuse or
  // turn the close into a Cancel) nothing is left to show, and the program ends instead of
  // running on without a window.
  wizard.OnClose = [this, formClose = std::move(wizard.OnClose)](TCloseAction& action) {
    if (formClose) formClose(action);
    if (action != TCloseAction::None) Terminate();
  };
}

int TQRV_Velnari::Run() {
  if (m_Terminated) return 0;
  m_Platform.Loop->Run();
  return 0;
}

void TQRV_Velnari::Terminate() {
  m_Terminated = true;
  if (m_Platform.Loop) m_Platform.Loop->Quit();
}

}  // namespace velnari
