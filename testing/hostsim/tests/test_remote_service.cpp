/*
 * Checks the simulated block's packets and answers without a network: commands are built as
 * packets, passed straight to a RemoteService, and the returned packet is read back. One test pins
 * the byte layout, one the reply to each query, one the changes of program and power state, and
 * one the size and digest checks of an upload. In the state test the order of calls matters, since
 * each answer depends on the commands before it.
 */
#include "testing/hostsim/remote_service.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/hash.h"

namespace orb::hostsim {
namespace {

t_MsgPacket Cmd(std::uint32_t cmd, const std::string& text = {}) { return MakeMsgPacket(cmd, 0, text); }

TEST(RemoteService, PacketLayoutAndText) {
  t_MsgPacket p = Cmd(kCmdStartProgram, "Программа");
  p.param1 = -5;
  p.param3[0] = 0xAB;
  p.result = 7;
  const auto b = EncodeMsgPacket(p);
  EXPECT_EQ(std::memcmp(b.data(), "GRDS", 4), 0);
  EXPECT_EQ(b[4], 0x10);
  EXPECT_EQ(b[7], 0x20);
  // -5 is 0xFFFFFFFB in two's complement; its lowest byte comes first, which shows the
  // little-endian order.
  EXPECT_EQ(b[8], 0xFB);
  EXPECT_EQ(static_cast<unsigned char>(b[12]), 0xCF);  // "П" in CP1251
  // Nine letters take nine bytes in CP1251, so the text ends at offset 21.
  EXPECT_EQ(b[12 + 9], 0);                             // ended by a zero byte
  // The text field takes 256 bytes from offset 12, so param3 starts at 268; its 20 bytes put
  // result at 288 and the end at 292.
  EXPECT_EQ(b[268], 0xAB);
  EXPECT_EQ(b[288], 7);
  const auto back = DecodeMsgPacket(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cmd, kCmdStartProgram);
  EXPECT_EQ(back->param1, -5);
  EXPECT_EQ(MsgPacketText(*back), "Программа");
  EXPECT_EQ(back->result, 7);

  // At most 254 characters of text; a field without its zero byte is read to its end.
  const auto longText = EncodeMsgPacket(Cmd(kCmdPing, std::string(300, 'x')));
  EXPECT_EQ(MsgPacketText(*DecodeMsgPacket(longText)).size(), 254u);
  auto full = longText;
  // Overwrites the whole text field, so no zero is left to end it.
  std::memset(full.data() + 12, 'y', 256);
  EXPECT_EQ(MsgPacketText(*DecodeMsgPacket(full)).size(), 256u);

  // One byte short of the 292 a packet has.
  EXPECT_FALSE(DecodeMsgPacket(std::span<const std::uint8_t>(b.data(), 291)));
  auto bad = b;
  bad[0] = 'X';
  EXPECT_FALSE(DecodeMsgPacket(bad));
}

TEST(RemoteService, AnswersEachCommand) {
  RemoteConfig cfg;
  cfg.Versions = "БИВ:2.1.0.7";
  cfg.SerialNumber = "123456";
  cfg.UORMode = 3;
  cfg.DeviceType = 4;
  cfg.KSKPType = 5;
  cfg.DMPType = 1;
  RemoteService svc(cfg);
  // Expected replies: numbers come in param1, texts in param2, and a query that sets no number
  // leaves param1 at 0. The run time is still 600 only because less than a minute passes during
  // the test.
  const struct {
    std::uint32_t cmd;
    std::int32_t param1;
    const char* param2;
  } cases[] = {
      {kCmdPing, 0, ""},
      {kCmdGetState, 2, ""},
      {kCmdGetVersions, 0, "БИВ:2.1.0.7"},
      {kCmdGetUORMode, 3, ""},
      {kCmdGetRunTime, 600, ""},
      {kCmdGetSerialNumber, 0, "123456"},
      {kCmdGetDeviceType, 4, ""},
      {kCmdGetKSKPType, 5, ""},
      {kCmdGetDMPType, 1, ""},
  };
  for (const auto& c : cases) {
    const auto a = svc.Answer(Cmd(c.cmd));
    ASSERT_TRUE(a) << std::hex << c.cmd;
    EXPECT_EQ(a->cmd, c.cmd);
    EXPECT_EQ(a->result, 1);
    EXPECT_EQ(a->param1, c.param1) << std::hex << c.cmd;
    EXPECT_EQ(MsgPacketText(*a), c.param2) << std::hex << c.cmd;
  }
  // A command the block does not know: answered with result 0.
  EXPECT_EQ(svc.Answer(Cmd(0x12345678))->result, 0);
}

TEST(RemoteService, ProgramAndPowerStates) {
  RemoteConfig cfg;
  cfg.ProgramRunningAtStart = false;
  cfg.ProgramName = "orbdsp";
  RemoteService svc(cfg);
  EXPECT_EQ(svc.Answer(Cmd(kCmdGetState))->param1, 1);
  EXPECT_EQ(svc.Answer(Cmd(kCmdStartProgram, "other"))->result, 0);
  EXPECT_FALSE(svc.ProgramRunning());
  EXPECT_EQ(svc.Answer(Cmd(kCmdStartProgram, "orbdsp"))->result, 1);
  EXPECT_TRUE(svc.ProgramRunning());
  EXPECT_EQ(svc.Answer(Cmd(kCmdGetState))->param1, 2);
  EXPECT_EQ(svc.ProgramStarts(), (std::vector<std::string>{"other", "orbdsp"}));
  EXPECT_EQ(svc.Answer(Cmd(kCmdStopProgram))->result, 1);
  EXPECT_EQ(svc.Answer(Cmd(kCmdGetState))->param1, 1);
  // Running again before the reboot, so that the stopped program seen after it comes from
  // ProgramRunningAtStart and not from the earlier stop command.
  EXPECT_TRUE(svc.Answer(Cmd(kCmdStartProgram, "orbdsp")));
  EXPECT_EQ(svc.Answer(Cmd(kCmdReboot))->result, 1);
  EXPECT_EQ(svc.Reboots(), 1);
  EXPECT_FALSE(svc.ProgramRunning());  // after a reboot the program is as at start
  // Powered off: no answer at all, until powered on again.
  EXPECT_EQ(svc.Answer(Cmd(kCmdShutdown))->result, 1);
  EXPECT_TRUE(svc.PoweredOff());
  EXPECT_FALSE(svc.Answer(Cmd(kCmdPing)));
  svc.PowerOn();
  EXPECT_TRUE(svc.Answer(Cmd(kCmdPing)));
}

TEST(RemoteService, UploadsAreCheckedAgainstTheirDigest) {
  const std::string abc = "abc";
  const auto d = Sha1(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(abc.data()), 3));
  const std::array<std::uint8_t, 20> expect = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                               0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
  EXPECT_EQ(d, expect);
  // A million letters span many of the digest's 64-byte blocks, which the three-byte text does
  // not.
  std::vector<std::uint8_t> million(1000000, 'a');
  EXPECT_EQ(Sha1(million)[0], 0x34);  // 34aa973c d4c4daa4 f61eeb2b dbad2731 6534016f
  EXPECT_EQ(Sha1(million)[19], 0x6f);

  RemoteService svc(RemoteConfig{});
  t_MsgPacket h = Cmd(0x24000030, "trip.zip");
  h.param1 = 3;
  std::memcpy(h.param3, d.data(), d.size());
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(abc.data()), 3);
  EXPECT_EQ(svc.AnswerUpload(h, data).result, 1);
  h.param3[5] ^= 1;
  EXPECT_EQ(svc.AnswerUpload(h, data).result, 0);
  // The digest is still the wrong one from the step above; this command skips it, but not the
  // length check that follows.
  h.cmd = kCmdUploadNoDigest;
  EXPECT_EQ(svc.AnswerUpload(h, data).result, 1);
  h.param1 = 4;  // shorter than announced
  EXPECT_EQ(svc.AnswerUpload(h, data).result, 0);
}

}  // namespace
}  // namespace orb::hostsim
