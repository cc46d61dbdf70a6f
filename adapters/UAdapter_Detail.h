// The detail window of the device page: what is known of the chosen network interface (DHCP,
// address, gateway, echo, Telnet, router log-in). Closing only hides it, so that it can be shown
// again with the latest values.
#pragma once

#include "support/WindowModel.h"

namespace velnari {

class TAdapter_Detail : public TWindowModel {
 public:
  explicit TAdapter_Detail(IWindowHost* host);

  THTMLabel InfoTitre{*this, "InfoTitre"};
  TLabel InfoDHCP{*this, "InfoDHCP"};
  THTMLabel InfoDHCPresult{*this, "InfoDHCPresult"};
  TLabel LTextInfoIP{*this, "LTextInfoIP"};
  THTMLabel InfoIP{*this, "InfoIP"};
  TLabel LTextInfoGateway{*this, "LTextInfoGateway"};
  THTMLabel InfoGateway{*this, "InfoGateway"};
  TLabel InfoGatewayPing{*this, "InfoGatewayPing"};
  THTMLabel InfoGatewayPingresult{*this, "InfoGatewayPingresult"};
  TLabel InfoGatewayTelnet{*this, "InfoGatewayTelnet"};
  THTMLabel InfoGatewayTelnetresult{*this, "InfoGatewayTelnetresult"};
  TLabel InfoGatewayTelnetTest{*this, "InfoGatewayTelnetTest"};
  THTMLabel InfoGatewayTelnetTestresult{*this, "InfoGatewayTelnetTestresult"};
  TPicture Anim_InfoAdaper{*this, "Anim_InfoAdaper"};
  TButton Button1{*this, "Button1"};
};

}  // namespace velnari
