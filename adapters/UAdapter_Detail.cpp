/*
 * Lays out the detail window at a fixed size: an icon and title on top, six name/value rows, and a
 * close button. Closing only hides the window.
 */
#include "adapters/UAdapter_Detail.h"

namespace velnari {

TAdapter_Detail::TAdapter_Detail(IWindowHost* host) : TWindowModel("TAdapter_Detail", host) {
  SetCaption("Détails...");
  SetBorderStyle(TBorderStyle::Single);
  SetCentered(true);
  SetDragFromClient(true);
  SetClientSize(360, 232);
  Anim_InfoAdaper.SetBounds({12, 12, 32, 32});
  InfoTitre.SetBounds({56, 12, 292, 36});
  // One line per fact: its name on the left, its value on the right.
  struct TRow {
    TLabel& Name;
    THTMLabel& Value;
  };
  // Rows start at y = 58 and step by 24, so the sixth row sits at 178. Each name is placed 2
  // pixels lower to line up with its 20-pixel-high value.
  const TRow rows[] = {
      {InfoDHCP, InfoDHCPresult},
      {LTextInfoIP, InfoIP},
      {LTextInfoGateway, InfoGateway},
      {InfoGatewayPing, InfoGatewayPingresult},
      {InfoGatewayTelnet, InfoGatewayTelnetresult},
      {InfoGatewayTelnetTest, InfoGatewayTelnetTestresult},
  };
  int top = 58;
  for (const TRow& row : rows) {
    row.Name.SetBounds({12, top + 2, 150, 18});
    row.Value.SetBounds({166, top, 182, 20});
    top += 24;
  }
  Button1.SetBounds({273, 199, 75, 25});
  Button1.SetCaption("Fermer");
  Button1.OnClick = [this] { Close(); };
  // Hide rather than free keeps the same window and its labels for the next showing.
  OnClose = [](TCloseAction& action) { action = TCloseAction::Hide; };
}

}  // namespace velnari
