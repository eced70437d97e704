/*
 * Checks the wireless adapter status request. The harness first lists interfaces with iw, then
 * reads the adapter's flags, state and default route from the fake system tree. It then takes its
 * address from addresses_ and pings the gateway, all through the scripted command runner and the
 * query the fixture installs. Status stays 0 and the verdict goes in its own key. The one case
 * with verdict 0, a connected adapter whose gateway answers, also fills in the address and
 * gateway; every other case leaves both empty.
 */
#include <gtest/gtest.h>

#include "platform/SysfsManagementQuery.h"
#include "platform/fake/ScriptedCommandRunner.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/support/FakeSystemRoot.h"

namespace harness_testing {
namespace {

const char kIw[] = "/usr/sbin/iw";
const char kPing[] = "/usr/bin/ping";

const char kOneWirelessInterface[] =
    "phy#0\n"
    "\tUnnamed/non-netdev interface\n"
    "\t\twdev 0x2\n"
    "\tInterface wlan0\n"
    "\t\tifindex 3\n"
    "\t\ttype managed\n";

const char kGatewayAnswers[] =
    "PING 192.168.1.1 (192.168.1.1) 56(84) bytes of data.\n"
    "64 bytes from 192.168.1.1: icmp_seq=1 ttl=64 time=1.20 ms\n"
    "\n--- 192.168.1.1 ping statistics ---\n";

const char kGatewaySilent[] =
    "PING 192.168.1.1 (192.168.1.1) 56(84) bytes of data.\n"
    "\n--- 192.168.1.1 ping statistics ---\n"
    "4 packets transmitted, 0 received, 100% packet loss, time 3062ms\n";

// Another host answers: "Destination Host Unreachable" comes from an address
// that is not the gateway's.
const char kOtherHostAnswers[] =
    "PING 192.168.1.1 (192.168.1.1) 56(84) bytes of data.\n"
    "From 192.168.1.20 icmp_seq=1 Destination Host Unreachable\n";

class ActionWirelessAdapterStatusTest : public HarnessFixture {
 protected:
  ActionWirelessAdapterStatusTest()
      : query_(root_.Path(), [this] { return addresses_; }), queryGuard_(query_), runnerGuard_(runner_) {}

  const MessageData* Check() {
    received_.clear();
    // calls is cleared so that calls[0] is always this check's interface listing.
    runner_.calls.clear();
    SendToHarness(MessageData(REQUEST_WIRELESS_ADAPTER_STATUS));
    if (!WaitForRecord(GetResponseId(REQUEST_WIRELESS_ADAPTER_STATUS))) return nullptr;
    return Find(GetResponseId(REQUEST_WIRELESS_ADAPTER_STATUS));
  }

  testing_support::FakeSystemRoot root_{benchmarkDir_};
  platform::InterfaceAddresses addresses_;
  platform::SysfsManagementQuery query_;
  platform::ScopedPlatform<platform::IManagementQuery> queryGuard_;
  platform::ScriptedCommandRunner runner_;
  platform::ScopedPlatform<platform::ICommandRunner> runnerGuard_;
};

TEST_F(ActionWirelessAdapterStatusTest, VerdictsOfTheAdapterAndItsGateway) {
  struct Case {
    const char* name;
    const char* interfaces;  // null: the listing command cannot start
    const char* flags;
    const char* operState;
    const char* gatewayHex;  // null: no default route
    const char* address;
    const char* ping;  // null: ping cannot start
    const char* verdict;
    const char* ipaddress;
    const char* gateway;
  } cases[] = {
      {"connected, gateway answers", kOneWirelessInterface, "0x1003", "up", "0101A8C0", "192.168.1.20",
       kGatewayAnswers, "0", "192.168.1.20", "192.168.1.1"},
      {"no wireless adapter", "", "0x1003", "up", "0101A8C0", "192.168.1.20", kGatewayAnswers, "1020", "", ""},
      {"listing command missing", nullptr, "0x1003", "up", "0101A8C0", "192.168.1.20", kGatewayAnswers, "1020",
       "", ""},
      {"media disconnected", kOneWirelessInterface, "0x1003", "down", "0101A8C0", "192.168.1.20",
       kGatewayAnswers, "1021", "", ""},
      {"adapter disabled", kOneWirelessInterface, "0x1002", "down", "0101A8C0", "192.168.1.20", kGatewayAnswers,
       "1021", "", ""},
      {"no default gateway", kOneWirelessInterface, "0x1003", "up", nullptr, "192.168.1.20", kGatewayAnswers,
       "1022", "", ""},
      {"gateway is the adapter itself", kOneWirelessInterface, "0x1003", "up", "1401A8C0", "192.168.1.20",
       kGatewayAnswers, "1022", "", ""},
      {"gateway silent", kOneWirelessInterface, "0x1003", "up", "0101A8C0", "192.168.1.20", kGatewaySilent,
       "1023", "", ""},
      {"another host answers", kOneWirelessInterface, "0x1003", "up", "0101A8C0", "192.168.1.20",
       kOtherHostAnswers, "1023", "", ""},
      {"ping missing", kOneWirelessInterface, "0x1003", "up", "0101A8C0", "192.168.1.20", nullptr, "1023", "", ""},
  };
  for (const Case& c : cases) {
    // The interface tree and the routes are rebuilt on each pass so that one case's flags or route
    // cannot carry over into the next.
    std::filesystem::remove_all(root_.Path() + "/sys/class/net");
    root_.AddInterface("wlan0", c.flags, c.operState, "0");
    root_.ClearRoutes();
    // With a null gateway no route is written at all, which is the 'no default gateway' case.
    if (c.gatewayHex != nullptr) root_.AddRoute("wlan0", "00000000", c.gatewayHex, "0003", "600", "00000000");
    addresses_["wlan0"] = {c.address};
    runner_.outputs.clear();
    // A program with no scripted output stands for one that cannot start, as the table's null
    // entries state.
    if (c.interfaces != nullptr) runner_.outputs[kIw] = c.interfaces;
    if (c.ping != nullptr) runner_.outputs[kPing] = c.ping;

    const MessageData* response = Check();
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), "0") << c.name;
    EXPECT_EQ(Text(response, "wirelssadaptertatus"), c.verdict) << c.name;
    EXPECT_EQ(Text(response, "ipaddress"), c.ipaddress) << c.name;
    EXPECT_EQ(Text(response, "gateway"), c.gateway) << c.name;
    EXPECT_FALSE(response->HasKey("errormessage")) << c.name;
    // The listing runs first in every case, even when no adapter turns up.
    ASSERT_FALSE(runner_.calls.empty()) << c.name;
    EXPECT_EQ(runner_.calls[0], "/usr/sbin/iw dev") << c.name;
  }
}

TEST_F(ActionWirelessAdapterStatusTest, PingsTheGatewayByAbsolutePathOnly) {
  root_.AddInterface("wlan0", "0x1003", "up");
  root_.AddRoute("wlan0", "00000000", "0101A8C0", "0003", "600", "00000000");
  addresses_["wlan0"] = {"192.168.1.20"};
  runner_.outputs[kIw] = kOneWirelessInterface;
  runner_.outputs[kPing] = kGatewayAnswers;
  ASSERT_NE(Check(), nullptr);
  EXPECT_EQ(Text(Find(MESSAGE_TYPE_STATUS), "statusmessage"), "Verification");
  // Exactly two commands run, each by full path. The ping sends 4 probes with numeric output and a
  // 20-second deadline.
  EXPECT_EQ(runner_.calls,
            (std::vector<std::string>{"/usr/sbin/iw dev", "/usr/bin/ping -n -c 4 -w 20 192.168.1.1"}));
}

}  // namespace
}  // namespace harness_testing
