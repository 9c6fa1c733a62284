// The layer's entry points without a call: loading, applications, devices,
// the sized-buffer answers, configurations, locations and countries, and the
// messages that come without a modem.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/telephony/DeviceConfig.h"
#include "platform/telephony/HayesPeer.h"
#include "platform/telephony/LayerFixture.h"
#include "platform/telephony/TelephonyStore.h"

namespace {

using namespace qv;
using namespace std::chrono_literals;
using qvtest::CallbackMessage;
using qvtest::DeviceSpec;
using qvtest::HayesPeer;
using qvtest::kWait;

// The empty subclass only gives these tests their own suite name. The loaded library (lib), the
// message recorder, the list of open applications and the Declare, Init, Open and Shutdown helpers
// come from the fixture.
class LayerApi : public qvtest::LayerFixture {};

// Makes a zeroed block whose totalSize is the size the caller claims. The buffer itself is never
// smaller than T, so a test can claim less than the fixed part and still write totalSize and read
// fields inside the allocation.
template <class T>
std::vector<char> Block(DWORD size) {
  std::vector<char> b(std::max<size_t>(size, sizeof(T)), 0);
  reinterpret_cast<T*>(b.data())->totalSize = size;
  return b;
}

// Sizes in the answers count the closing NUL, so "Tokyo" has size 6 and gives 5 characters. Size 0
// means no string and must be handled first, because size - 1 would wrap around in an unsigned
// DWORD. The offset counts from base, which has to be the start of the whole block.
std::string StringAt(const void* base, DWORD offset, DWORD size) {
  if (size == 0) return {};
  return std::string(static_cast<const char*>(base) + offset, size - 1);
}

// Asks with the fixed part only, then with what the answer said it needs.
template <class T, class F>
std::vector<char> GrowAndAsk(F ask) {
  // The short first block must be answered with 0 and not with an error, since the answer itself
  // carries the size to ask with next.
  auto b = Block<T>(sizeof(T));
  EXPECT_EQ(ask(reinterpret_cast<T*>(b.data())), 0);
  // Copied out before b is replaced, because the field lives in the buffer that the assignment
  // gives up.
  DWORD needed = reinterpret_cast<T*>(b.data())->neededSize;
  b = Block<T>(needed);
  EXPECT_EQ(ask(reinterpret_cast<T*>(b.data())), 0);
  // The second answer has to fill exactly what the first one asked for; a mismatch means the two
  // size calculations differ.
  EXPECT_EQ(reinterpret_cast<T*>(b.data())->usedSize, needed);
  return b;
}

TEST_F(LayerApi, LoadedByNameWithOnlyItsEntryPointsExported) {
  EXPECT_TRUE(lib.missing.empty());
  // The platform pieces inside the library stay inside it.
  EXPECT_EQ(::dlsym(lib.handle, "_ZN2qv8Settings3AppEv"), nullptr);
  // dlsym looks names up as they stand, so the mangled C++ names are spelled out. The strings must
  // follow any rename or change of signature, because a name that no longer exists gives null
  // whatever the library exports.
  EXPECT_EQ(::dlsym(lib.handle, "_ZN2qv14TelephonyLayer3GetEv"), nullptr);
}

TEST_F(LayerApi, InitializeNeedsDevicesAndAReadableFile) {
  HLINEAPP app = 0;
  DWORD n = 0;
  EXPECT_EQ(lib.lineInitialize(&app, &qvtest::CallbackRecorder::Callback, "Quorvel", &n), LINEERR_NODEVICE)
      << "no device declared";
  // No device is declared here either, so this answer also shows that the missing callback is
  // reported ahead of the missing device.
  EXPECT_EQ(lib.lineInitialize(&app, nullptr, "Quorvel", &n), LINEERR_INVALPOINTER);

  HayesPeer peer;
  Declare({{peer.slavePath()}, {"/dev/quorvel-no-such-modem"}});
  HLINEAPP first = Init(&n);
  EXPECT_EQ(n, 2u) << "a device whose path is missing is still counted";
  HLINEAPP second = Init(&n);
  // The same program may initialize twice. Each call gives its own handle, and each handle needs
  // its own shutdown.
  EXPECT_NE(first, second);
  Shutdown(first);
  Shutdown(second);
  // A handle is spent after its first shutdown, and using it again gives an error instead of a
  // second success.
  EXPECT_EQ(lib.lineShutdown(first), LINEERR_INVALAPPHANDLE);

  // The last line has no equals sign, so the file as a whole counts as damaged even though the
  // Devices line before it is well formed.
  const std::string damaged = "# Quorvel settings\n[Telephony]\nDevices=i:1\nnot a value\n";
  qvtest::WriteFileBytes(settingsPath(), damaged);
  EXPECT_EQ(lib.lineInitialize(&app, &qvtest::CallbackRecorder::Callback, "Quorvel", &n), LINEERR_INIFILECORRUPT);
  // A file that could not be read must come back byte for byte: writing settings over it would
  // destroy what the user might still repair.
  EXPECT_EQ(qvtest::ReadFileBytes(settingsPath()), damaged);
}

TEST_F(LayerApi, NegotiatesInsideItsRange) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  HLINEAPP app = Init();
  // One row per requested range. The layer answers with the highest version inside both its own
  // range and the caller's: 0x10000 to 0x10003 gives 0x10003, while 0x10005 to 0x20000 lies wholly
  // above 0x10004 and is refused. The version in a refused row is only a filler.
  struct Case {
    const char* fault;
    DWORD low, high;
    LONG rc;
    DWORD version;
  };
  const Case cases[] = {
      {"the program's exact version", 0x10004, 0x10004, 0, 0x10004},
      {"the page's range takes the highest", 0x10003, 0x10004, 0, 0x10004},
      {"an older range meets at its top", 0x10000, 0x10003, 0, 0x10003},
      {"a newer range does not meet", 0x10005, 0x20000, LINEERR_INCOMPATIBLEAPIVERSION, 0},
      {"an upside-down range", 0x10004, 0x10003, LINEERR_INCOMPATIBLEAPIVERSION, 0},
  };
  for (const Case& c : cases) {
    DWORD v = 0;
    EXPECT_EQ(lib.lineNegotiateAPIVersion(app, 0, c.low, c.high, &v), c.rc) << c.fault;
    // The output is compared only on success, so the test sets no rule for what a refused call
    // leaves in v.
    if (c.rc == 0) {
      EXPECT_EQ(v, c.version) << c.fault;
    }
  }
  DWORD v;
  // Device ids count from 0, so with one device declared 1 is already the first bad id.
  EXPECT_EQ(lib.lineNegotiateAPIVersion(app, 1, 0x10004, 0x10004, &v), LINEERR_BADDEVICEID);
}

TEST_F(LayerApi, DeviceCapsGiveNamesAndRefuseUnusableDevices) {
  HayesPeer a, b, c, d;
  // The order here sets the device ids used below: 0 has a name, 1 has none, 2 has an empty one, 3
  // has a path that does not exist and 4 has a speed of 12345. Id 5 is the first one past the end.
  Declare({
      {a.slavePath(), std::string("Modem A")},
      {b.slavePath(), std::nullopt},
      {c.slavePath(), std::string()},
      {"/dev/quorvel-no-such-modem"},
      {d.slavePath(), std::string("Too fast"),
       [](Settings& s, const std::string& sec) { s.WriteInt(sec, "Speed", 12345); }},
  });
  HLINEAPP app = Init();
  // Reads the same settings file independently of the layer, so that the permanent line id in the
  // answer can be compared with the stored one.
  TelephonyStore store(settingsPath());
  ASSERT_TRUE(store.Load());

  // The returned pointer points into *out. Each further call with the same vector replaces the
  // block, so finish with one device's answer before asking for the next.
  auto caps = [&](DWORD dev, std::vector<char>* out) {
    *out = GrowAndAsk<LineDevCaps>([&](LineDevCaps* p) { return lib.lineGetDevCaps(app, dev, 0x10004, p); });
    return reinterpret_cast<LineDevCaps*>(out->data());
  };
  std::vector<char> block;
  LineDevCaps* p = caps(0, &block);
  EXPECT_EQ(StringAt(p, p->lineNameOffset, p->lineNameSize), "Modem A");
  EXPECT_EQ(p->permanentLineId, store.devices()[0].defaults.permanentLineId);
  EXPECT_TRUE(p->bearerModes & LINEBEARERMODE_VOICE);
  EXPECT_TRUE(p->mediaModes & LINEMEDIAMODE_DATAMODEM);
  EXPECT_TRUE(p->lineFeatures & LINEFEATURE_MAKECALL);
  p = caps(1, &block);
  EXPECT_EQ(p->lineNameSize, 0u) << "no name at all";
  p = caps(2, &block);
  // Size 1 keeps an empty name apart from a missing one, which has size 0. StringAt turns both
  // into an empty string, so the size itself is checked.
  EXPECT_EQ(p->lineNameSize, 1u) << "an empty name is just its NUL";

  // A block of just the fixed part is large enough for a valid request, so the errors below come
  // from the device id or the version and not from the size.
  auto fixed = Block<LineDevCaps>(sizeof(LineDevCaps));
  // Ids 3 and 4 are declared but cannot be used and give NODEVICE, while id 5 was never declared
  // and gives BADDEVICEID. A declared device keeps its id even when it is unusable, so the ids
  // after it do not move.
  EXPECT_EQ(lib.lineGetDevCaps(app, 3, 0x10004, reinterpret_cast<LineDevCaps*>(fixed.data())), LINEERR_NODEVICE)
      << "a declared path that does not exist";
  EXPECT_EQ(lib.lineGetDevCaps(app, 4, 0x10004, reinterpret_cast<LineDevCaps*>(fixed.data())), LINEERR_NODEVICE)
      << "values the device cannot be used with";
  EXPECT_EQ(lib.lineGetDevCaps(app, 5, 0x10004, reinterpret_cast<LineDevCaps*>(fixed.data())), LINEERR_BADDEVICEID);
  EXPECT_EQ(lib.lineGetDevCaps(app, 0, 0x20000, reinterpret_cast<LineDevCaps*>(fixed.data())),
            LINEERR_INCOMPATIBLEAPIVERSION);

  auto addr = Block<LineAddressCaps>(sizeof(LineAddressCaps));
  auto* ac = reinterpret_cast<LineAddressCaps*>(addr.data());
  ASSERT_EQ(lib.lineGetAddressCaps(app, 0, 0, 0x10004, ac), 0);
  EXPECT_TRUE(ac->addressFeatures & LINEADDRFEATURE_MAKECALL);
  // The line has a single address, number 0, so address 1 is refused.
  EXPECT_EQ(lib.lineGetAddressCaps(app, 0, 1, 0x10004, ac), LINEERR_INVALADDRESSID);

  DWORD icon = 0;
  EXPECT_EQ(lib.lineGetIcon(0, "comm", &icon), 0);
  EXPECT_EQ(icon, kTelephonyIconComm);
  EXPECT_EQ(lib.lineGetIcon(0, "wave/in", &icon), LINEERR_INVALDEVICECLASS);
}

TEST_F(LayerApi, TooSmallBlocksGetTheFixedPartAndTheNeededSize) {
  HayesPeer peer;
  Declare({{peer.slavePath(), std::string("A modem with a long name")}});
  HLINEAPP app = Init();
  // The name has 24 characters and needs 25 bytes with its NUL, but only 3 bytes follow the fixed
  // part. The name is left out whole instead of being cut: neededSize grows by 25, usedSize stays
  // at the fixed part and the call still succeeds.
  auto b = Block<LineDevCaps>(sizeof(LineDevCaps) + 3);
  auto* p = reinterpret_cast<LineDevCaps*>(b.data());
  ASSERT_EQ(lib.lineGetDevCaps(app, 0, 0x10004, p), 0);
  EXPECT_EQ(p->totalSize, sizeof(LineDevCaps) + 3);
  EXPECT_EQ(p->neededSize, sizeof(LineDevCaps) + 25);
  EXPECT_EQ(p->usedSize, sizeof(LineDevCaps));
  EXPECT_EQ(p->lineNameSize, 0u) << "no offset into bytes that were not written";
  EXPECT_TRUE(p->mediaModes & LINEMEDIAMODE_DATAMODEM) << "the fixed values are there";

  // Block still allocates the full structure, and only totalSize says 4 bytes less. The refusal
  // therefore rests on the claimed size, the one thing the layer can know about the caller's
  // buffer.
  auto small = Block<LineDevCaps>(sizeof(LineDevCaps) - 4);
  EXPECT_EQ(lib.lineGetDevCaps(app, 0, 0x10004, reinterpret_cast<LineDevCaps*>(small.data())),
            LINEERR_STRUCTURETOOSMALL);
}

TEST_F(LayerApi, TrialOpenSeesADeviceInUse) {
  HayesPeer peer;
  Declare({{peer.slavePath()}, {"/dev/quorvel-no-such-modem"}});
  HLINEAPP app = Init();
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
  // O_NONBLOCK keeps the open from waiting for a carrier.
  int holder = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file description, not to the process. The layer's own open of
  // the same path makes another description, so this lock stands in for another program although
  // both live in one process.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  HLINE line = 0;
  EXPECT_EQ(lib.lineOpen(app, 0, &line, 0x10004, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM), LINEERR_ALLOCATED)
      << "another program holds the tty";
  ::close(holder);
  EXPECT_EQ(lib.lineOpen(app, 1, &line, 0x10004, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM), LINEERR_NODEVICE);
  // Works only because holder was closed above, which released the lock. The descriptor count of 0
  // that follows shows that the trial open is not kept: an open line leaves the tty free until a
  // call is made.
  line = Open(app, 0);
  ASSERT_NE(line, 0u);

  // The line's "comm/datamodem" without a call: no descriptor, the device's name.
  ASSERT_EQ(qvtest::DescriptorsOn(peer.slavePath()), 0);
  auto tiny = Block<VarString>(sizeof(VarString));
  auto* v = reinterpret_cast<VarString*>(tiny.data());
  ASSERT_EQ(lib.lineGetID(line, 0, 0, LINECALLSELECT_LINE, v, "comm/datamodem"), 0);
  EXPECT_GT(v->neededSize, v->totalSize);
  // neededSize is read from the tiny block while v still points there; v moves to the full block
  // on the next line.
  auto full = Block<VarString>(v->neededSize);
  v = reinterpret_cast<VarString*>(full.data());
  ASSERT_EQ(lib.lineGetID(line, 0, 0, LINECALLSELECT_LINE, v, "comm/datamodem"), 0);
  EXPECT_EQ(v->stringFormat, LINESTRINGFORMAT_BINARY);
  // -1 stands for no descriptor, since only a call has the tty open. The device name is given all
  // the same, and asking for it must not open the tty, as the second count shows.
  EXPECT_EQ(CommDescriptorOf(v), -1);
  EXPECT_STREQ(CommDeviceNameOf(v), peer.slavePath().c_str());
  EXPECT_EQ(qvtest::DescriptorsOn(peer.slavePath()), 0);
  EXPECT_EQ(lib.lineGetID(line, 0, 0, LINECALLSELECT_LINE, v, "wave/out"), LINEERR_INVALDEVICECLASS);
  // 12345 was never given out as a call handle. With LINECALLSELECT_CALL it is the call argument
  // that is checked, even though the line is valid.
  EXPECT_EQ(lib.lineGetID(line, 0, 12345, LINECALLSELECT_CALL, v, "comm/datamodem"), LINEERR_INVALCALLHANDLE);

  auto status = Block<LineAddressStatus>(sizeof(LineAddressStatus));
  auto* st = reinterpret_cast<LineAddressStatus*>(status.data());
  ASSERT_EQ(lib.lineGetAddressStatus(line, 0, st), 0);
  EXPECT_TRUE(st->addressFeatures & LINEADDRFEATURE_MAKECALL);
  EXPECT_EQ(lib.lineClose(line), 0);
  EXPECT_EQ(lib.lineClose(line), LINEERR_INVALLINEHANDLE);
}

TEST_F(LayerApi, DeviceConfigurationIsCheckedBeforeItIsKept) {
  HayesPeer a, b;
  Declare({{a.slavePath()}, {b.slavePath()}});
  HLINEAPP app = Init();
  (void)app;
  // Returns the stored bytes exactly as long as stringSize says, with no NUL taken off. StringAt
  // would drop the last character here.
  auto get = [&](DWORD dev) {
    auto block = GrowAndAsk<VarString>([&](VarString* v) { return lib.lineGetDevConfig(dev, v, "comm/datamodem"); });
    auto* v = reinterpret_cast<VarString*>(block.data());
    return std::string(block.data() + v->stringOffset, v->stringSize);
  };
  std::string mine = get(0), theirs = get(1);
  auto parsed = DeviceConfig::Parse(mine.data(), mine.size());
  ASSERT_TRUE(parsed) << mine;
  EXPECT_EQ(parsed->init, "ATE1Q0V1&C1&D2") << "the device's own values when none was set";

  // Half of a real configuration followed by two control bytes: it starts out right, so looking at
  // the beginning alone would not be enough to refuse it.
  const std::string damaged = mine.substr(0, mine.size() / 2) + "\x01\x02";
  EXPECT_EQ(lib.lineSetDevConfig(0, damaged.data(), static_cast<DWORD>(damaged.size()), "comm/datamodem"),
            LINEERR_INVALPARAM);
  // This text is well formed, having just come from device 1, so the refusal shows that a
  // configuration is tied to the device it was read from.
  EXPECT_EQ(lib.lineSetDevConfig(0, theirs.data(), static_cast<DWORD>(theirs.size()), "comm/datamodem"),
            LINEERR_INVALPARAM)
      << "a configuration of another device";
  EXPECT_EQ(lib.lineSetDevConfig(0, mine.data(), static_cast<DWORD>(mine.size()), "comm"), LINEERR_INVALDEVICECLASS);

  parsed->speed = 9600;
  parsed->init = "ATZ";
  // The extra NUL is counted in the size passed on. The layer has to accept it but not keep it,
  // since reading the configuration back gives Format() without the NUL.
  std::string stored = parsed->Format() + '\0';  // as the program stores it
  ASSERT_EQ(lib.lineSetDevConfig(0, stored.data(), static_cast<DWORD>(stored.size()), "comm/datamodem"), 0);
  EXPECT_EQ(get(0), parsed->Format());
  // The new values must stay with device 0 and leave its neighbour as it was.
  EXPECT_EQ(get(1), theirs);
}

TEST_F(LayerApi, ConfigDialogGivesTheInputBackUnlessAHookEdits) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  Init();
  auto block = GrowAndAsk<VarString>([&](VarString* v) { return lib.lineGetDevConfig(0, v, "comm/datamodem"); });
  auto* cfg = reinterpret_cast<VarString*>(block.data());
  std::string in(block.data() + cfg->stringOffset, cfg->stringSize);
  in += '\0';

  // The program's buffer rule: when the block is too small, the needed size says so.
  auto small = Block<VarString>(sizeof(VarString) + 4);
  auto* s = reinterpret_cast<VarString*>(small.data());
  ASSERT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", in.data(), static_cast<DWORD>(in.size()), s), 0);
  // in already holds its NUL, so the needed size is the fixed part plus in.size() with nothing
  // added. Only 4 bytes are free, so no part of the text is written and stringSize stays 0.
  EXPECT_EQ(s->neededSize, sizeof(VarString) + in.size());
  EXPECT_EQ(s->stringSize, 0u);
  // Far more than the input needs, so that the same block can also take the edited text in the
  // calls below.
  auto out = Block<VarString>(static_cast<DWORD>(in.size() * 5 + 5000));
  auto* o = reinterpret_cast<VarString*>(out.data());
  ASSERT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", in.data(), static_cast<DWORD>(in.size()), o), 0);
  EXPECT_EQ(std::string(out.data() + o->stringOffset, o->stringSize), in) << "headless: the input unchanged";

  const std::string junk = "not a configuration";
  EXPECT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", junk.data(), static_cast<DWORD>(junk.size()), o),
            LINEERR_INVALPARAM);

  struct Hook {
    std::string reply;
    LONG rc = 0;
  } hook;
  TelephonyDialogHooks hooks{};
  hooks.context = &hook;
  // The hook is a plain function pointer, so the lambda cannot capture and reaches its state
  // through ctx. It reports the length through outSize and must never write more than capacity
  // bytes.
  hooks.editConfig = [](void* ctx, uintptr_t, DWORD, const char* config, DWORD size, char* outBuf, DWORD capacity,
                        DWORD* outSize) -> LONG {
    auto* h = static_cast<Hook*>(ctx);
    if (h->rc) return h->rc;
    std::string text = h->reply.empty() ? std::string(config, size) : h->reply;
    if (h->reply.empty()) {
      auto c = DeviceConfig::Parse(config, size);
      c->speed = 115200;
      text = c->Format();
    }
    if (text.size() > capacity) return LINEERR_NOMEM;
    std::memcpy(outBuf, text.data(), text.size());
    *outSize = static_cast<DWORD>(text.size());
    return 0;
  };
  lib.setDialogHooks(&hooks);
  ASSERT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", in.data(), static_cast<DWORD>(in.size()), o), 0);
  auto edited = DeviceConfig::Parse(out.data() + o->stringOffset, o->stringSize);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->speed, 115200u);
  // The hook reads its state through the context pointer, so this takes effect without setting the
  // hooks again. The hook itself returns 0 here; the error comes from the layer rejecting the
  // text.
  hook.reply = "garbage from the dialog";
  EXPECT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", in.data(), static_cast<DWORD>(in.size()), o),
            LINEERR_OPERATIONFAILED)
      << "what a dialog gives back is checked too";
  // The reply is still garbage, but rc is looked at first, so this time the error is the hook's
  // own and passes through to the caller.
  hook.rc = LINEERR_OPERATIONFAILED;
  EXPECT_EQ(lib.lineConfigDialogEdit(0, 0, "comm/datamodem", in.data(), static_cast<DWORD>(in.size()), o),
            LINEERR_OPERATIONFAILED);
}

// Writes two locations in country 81 that differ in area code, outside prefix and dialling method.
// CurrentLocation names an Id and not a section number: section 0 has Id 1 and section 1 has Id 2.
void WriteLocations(Settings& s) {
  s.WriteInt(TelephonyStore::kGeneral, "Locations", 2);
  s.WriteInt(TelephonyStore::kGeneral, "CurrentLocation", 1);
  s.WriteInt(TelephonyStore::LocationSection(0), "Id", 1);
  s.WriteString(TelephonyStore::LocationSection(0), "Name", "Tokyo");
  s.WriteInt(TelephonyStore::LocationSection(0), "Country", 81);
  s.WriteString(TelephonyStore::LocationSection(0), "AreaCode", "3");
  s.WriteInt(TelephonyStore::LocationSection(1), "Id", 2);
  s.WriteString(TelephonyStore::LocationSection(1), "Name", "Osaka office");
  s.WriteInt(TelephonyStore::LocationSection(1), "Country", 81);
  s.WriteString(TelephonyStore::LocationSection(1), "AreaCode", "6");
  s.WriteString(TelephonyStore::LocationSection(1), "OutsidePrefix", "0,");
  s.WriteInt(TelephonyStore::LocationSection(1), "Pulse", 1);
}

TEST_F(LayerApi, TranslationFollowsTheCurrentLocation) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  {
    Settings s(settingsPath());
    WriteLocations(s);
  }
  // Returns the layer's result and changes *dialable only on success, so after an error the string
  // still holds the previous number and must not be read.
  auto translate = [&](HLINEAPP app, const char* address, std::string* dialable) {
    auto b = Block<LineTranslateOutput>(512);
    auto* t = reinterpret_cast<LineTranslateOutput*>(b.data());
    LONG rc = lib.lineTranslateAddress(app, 0, 0x10004, address, t);
    if (rc == 0) {
      *dialable = StringAt(t, t->dialableStringOffset, t->dialableStringSize);
      EXPECT_EQ(StringAt(t, t->displayableStringOffset, t->displayableStringSize), *dialable);
    }
    return rc;
  };
  std::string d;
  // Location 1 is in area 3, so a number in area 6 of the same country gets the trunk 0, the area
  // code and the number without its punctuation: 0, 6 and 12345678.
  ASSERT_EQ(translate(0, "+81 (6) 1234-5678", &d), 0) << "without an open application too";
  EXPECT_EQ(d, "0612345678");

  HLINEAPP app = Init();
  auto caps =
      GrowAndAsk<LineTranslateCaps>([&](LineTranslateCaps* c) { return lib.lineGetTranslateCaps(app, 0x10004, c); });
  auto* tc = reinterpret_cast<LineTranslateCaps*>(caps.data());
  ASSERT_EQ(tc->numLocations, 2u);
  EXPECT_EQ(tc->currentLocationId, 1u);
  // The entries start at locationListOffset, but the string offsets inside them count from the
  // start of the block. That is why StringAt gets tc below and not the entry.
  auto* entries = reinterpret_cast<LineLocationEntry*>(caps.data() + tc->locationListOffset);
  EXPECT_EQ(StringAt(tc, entries[1].locationNameOffset, entries[1].locationNameSize), "Osaka office");
  EXPECT_EQ(entries[1].countryCode, 81u);
  EXPECT_EQ(StringAt(tc, entries[1].areaCodeOffset, entries[1].areaCodeSize), "6");
  EXPECT_EQ(entries[1].options, LINELOCATIONOPTION_PULSEDIAL);

  ASSERT_EQ(lib.lineSetCurrentLocation(app, 2), 0);
  // Location 2 shares area code 6, so the trunk 0 and the area code fall away and only its prefix
  // "0," goes before 12345678.
  ASSERT_EQ(translate(app, "+81 (6) 1234-5678", &d), 0);
  EXPECT_EQ(d, "0,12345678") << "now the same area, behind the outside-line prefix";
  // The parts are the prefix "0,", the international prefix 010, country code 1, area code 212 and
  // 5550100, joined without separators.
  ASSERT_EQ(translate(app, "+1 (212) 5550100", &d), 0);
  EXPECT_EQ(d, "0,01012125550100") << "abroad: the international prefix and the country code";
  EXPECT_EQ(lib.lineSetCurrentLocation(app, 99), LINEERR_INVALLOCATION);
  // A number without the leading plus and country code is not accepted as an address, even if it
  // could be dialled as it stands. An empty address gets the same error.
  EXPECT_EQ(translate(app, "06-1234-5678", &d), LINEERR_INVALADDRESS);
  EXPECT_EQ(translate(app, "", &d), LINEERR_INVALADDRESS);

  TelephonyStore stored(settingsPath());
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.currentLocationId(), 2u) << "the current location is kept in the settings";

  Shutdown(app);
  {
    Settings s(settingsPath());
    // Neither location has Id 42. The layer reports this instead of falling back to the first
    // location, which would dial with the wrong prefixes.
    s.WriteInt(TelephonyStore::kGeneral, "CurrentLocation", 42);
  }
  EXPECT_EQ(translate(0, "+81 (6) 1234", &d), LINEERR_INVALLOCATION) << "a current location that is not there";
}

TEST_F(LayerApi, TranslateDialogHookEditsTheLocations) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  HLINEAPP app = Init();
  EXPECT_EQ(lib.lineTranslateDialog(app, 0, 0x10004, 0, "+81 (6) 1234"), 0) << "headless: nothing to do";
  TelephonyDialogHooks hooks{};
  // The hook gets the path of the settings file and makes its changes there. Its return value only
  // tells success, so the layer has to pick up the edited file for later translations.
  hooks.translateDialog = [](void*, uintptr_t, DWORD, const char*, const char* path) -> LONG {
    Settings s(path);
    s.WriteString(TelephonyStore::LocationSection(0), "AreaCode", "6");
    return 0;
  };
  lib.setDialogHooks(&hooks);
  ASSERT_EQ(lib.lineTranslateDialog(app, 0, 0x10004, 0, "+81 (6) 1234"), 0);
  auto b = Block<LineTranslateOutput>(512);
  auto* t = reinterpret_cast<LineTranslateOutput*>(b.data());
  // With area code 6 now stored, the address lies in the current area and is reduced to 1234.
  ASSERT_EQ(lib.lineTranslateAddress(app, 0, 0x10004, "+81 (6) 1234", t), 0);
  EXPECT_EQ(StringAt(t, t->dialableStringOffset, t->dialableStringSize), "1234") << "the edited area code is used";
}

TEST_F(LayerApi, CountryListWithJapanFirst) {
  // Country 0 asks for the whole list, while a country id such as 44 below asks for that one
  // entry.
  auto list = GrowAndAsk<LineCountryList>([&](LineCountryList* l) { return lib.lineGetCountry(0, 0x10004, l); });
  auto* cl = reinterpret_cast<LineCountryList*>(list.data());
  ASSERT_GE(cl->numCountries, 2u);
  auto* e = reinterpret_cast<LineCountryEntry*>(list.data() + cl->countryListOffset);
  EXPECT_EQ(e[0].countryId, 81u);
  EXPECT_EQ(e[0].countryCode, 81u);
  // The name is compared as Shift-JIS bytes, so the literal is converted first.
  EXPECT_EQ(StringAt(cl, e[0].countryNameOffset, e[0].countryNameSize), qvtest::Sjis("日本"));
  // nextCountryId chains the entries in the order of the array, and the last one holds 0 to end
  // the chain. Writing i + 1 < numCountries avoids a subtraction that could wrap for an empty
  // list.
  for (DWORD i = 0; i + 1 < cl->numCountries; ++i) EXPECT_EQ(e[i].nextCountryId, e[i + 1].countryId);
  EXPECT_EQ(e[cl->numCountries - 1].nextCountryId, 0u);

  auto one = GrowAndAsk<LineCountryList>([&](LineCountryList* l) { return lib.lineGetCountry(44, 0x10004, l); });
  EXPECT_EQ(reinterpret_cast<LineCountryList*>(one.data())->numCountries, 1u);
  auto none = Block<LineCountryList>(sizeof(LineCountryList));
  EXPECT_EQ(lib.lineGetCountry(999, 0x10004, reinterpret_cast<LineCountryList*>(none.data())),
            LINEERR_INVALCOUNTRYCODE);
}

TEST_F(LayerApi, ReinitHoldsRequestsUntilTheApplicationShutsDown) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  HLINEAPP app = Init();
  // This REINIT only carries another message, here LINE_CREATE with the value 3, for a program
  // that may not know that message. The application may go on, as the open below shows.
  ASSERT_EQ(lib.injectReinit(LINE_CREATE, 3), 0);
  CallbackMessage m{};
  ASSERT_TRUE(recorder.WaitFor([](const CallbackMessage& x) { return x.message == LINE_LINEDEVSTATE; }, kWait, &m));
  EXPECT_EQ(m.param1, LINEDEVSTATE_REINIT);
  EXPECT_EQ(m.param2, LINE_CREATE) << "a REINIT that stands for another message carries it";
  EXPECT_EQ(m.param3, 3u);
  HLINE line = Open(app, 0);
  EXPECT_NE(line, 0u) << "such a REINIT asks for no shutdown";

  ASSERT_EQ(lib.injectReinit(0, 0), 0);
  // param2 tells the two messages apart: 0 is a real restart request, while the earlier one
  // carried LINE_CREATE.
  ASSERT_TRUE(recorder.WaitFor([](const CallbackMessage& x) { return x.message == LINE_LINEDEVSTATE && x.param2 == 0; },
                               kWait, &m));
  EXPECT_EQ(m.device, 0u);
  HLINE other = 0;
  // From here until the application shuts down, both opening a line and initializing again are
  // refused with REINIT. After the shutdown Init works again.
  EXPECT_EQ(lib.lineOpen(app, 0, &other, 0x10004, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM), LINEERR_REINIT);
  HLINEAPP again = 0;
  DWORD n;
  EXPECT_EQ(lib.lineInitialize(&again, &qvtest::CallbackRecorder::Callback, "Quorvel", &n), LINEERR_REINIT);
  Shutdown(app);
  EXPECT_NE(Init(), 0u);
}

TEST_F(LayerApi, CallbackRunsApartAndMayShutItsApplicationDown) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  HLINEAPP app = Init();
  Open(app, 0);
  // 1 means that the callback has not finished its shutdown yet; the result hoped for is 0.
  std::atomic<LONG> shutdownResult{1};
  recorder.SetOnMessage([&](const CallbackMessage& m) {
    if (m.message == LINE_LINEDEVSTATE && m.param1 == LINEDEVSTATE_REINIT) shutdownResult = lib.lineShutdown(app);
  });
  ASSERT_EQ(lib.injectReinit(0, 0), 0);
  ASSERT_TRUE(recorder.WaitFor([](const CallbackMessage& x) { return x.message == LINE_LINEDEVSTATE; }, kWait));
  // The recorded message does not prove that the handler has returned, so the result is polled
  // for, up to 2000 times 5 ms or about 10 seconds. A shutdown that waits for its own callback
  // shows up as a failed check and not as a hang here.
  for (int i = 0; i < 2000 && shutdownResult == 1; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(shutdownResult, 0) << "a shutdown from inside the callback must not wait for itself";
  EXPECT_NE(recorder.Messages().front().thread, std::this_thread::get_id());
  // The callback has already shut this handle down, so it must leave the fixture's list of open
  // applications.
  std::erase(apps, app);
  // The handler refers to locals of this test and has to be removed before they go away.
  recorder.SetOnMessage(nullptr);
  EXPECT_NE(Init(), 0u);
}

TEST_F(LayerApi, RescanAnnouncesAppendedDevicesAndRestartsOnOtherChanges) {
  HayesPeer a, b;
  Declare({{a.slavePath()}});
  DWORD n = 0;
  HLINEAPP app = Init(&n);
  ASSERT_EQ(n, 1u);
  // The first device is unchanged and the new one comes after it, so existing ids stay valid. A
  // LINE_CREATE carrying the new id, 1, is enough, and the running application can use the device
  // at once.
  Declare({{a.slavePath()}, {b.slavePath(), std::string("Second")}});
  ASSERT_EQ(lib.rescanDevices(), 0);
  CallbackMessage m{};
  ASSERT_TRUE(recorder.WaitFor([](const CallbackMessage& x) { return x.message == LINE_CREATE; }, kWait, &m));
  EXPECT_EQ(m.param1, 1u);
  auto caps = GrowAndAsk<LineDevCaps>([&](LineDevCaps* p) { return lib.lineGetDevCaps(app, 1, 0x10004, p); });
  auto* p = reinterpret_cast<LineDevCaps*>(caps.data());
  EXPECT_EQ(StringAt(p, p->lineNameOffset, p->lineNameSize), "Second");

  // "Second" would move from id 1 to id 0, and ids the application already holds would mean
  // something else. Such a change can only be announced by asking for a restart.
  Declare({{b.slavePath(), std::string("Second")}});  // the first device went away
  ASSERT_EQ(lib.rescanDevices(), 0);
  ASSERT_TRUE(recorder.WaitFor(
      [](const CallbackMessage& x) { return x.message == LINE_LINEDEVSTATE && x.param1 == LINEDEVSTATE_REINIT; },
      kWait));
}

TEST_F(LayerApi, LineDeviceStatesFollowTheMask) {
  HayesPeer peer;
  Declare({{peer.slavePath()}});
  HLINEAPP app = Init();
  HLINE line = Open(app, 0, 42);
  // Accepted with 0 although no message follows, because the line's mask does not include this
  // state yet. The two injected states differ so that param1 shows which of them came through.
  ASSERT_EQ(lib.injectLineDevState(line, LINEDEVSTATE_OUTOFSERVICE), 0);
  ASSERT_EQ(lib.lineSetStatusMessages(line, 0xBFFFFF, 0x1FF), 0);
  ASSERT_EQ(lib.injectLineDevState(line, LINEDEVSTATE_MAINTENANCE), 0);
  CallbackMessage m{};
  ASSERT_TRUE(recorder.WaitFor([](const CallbackMessage& x) { return x.message == LINE_LINEDEVSTATE; }, kWait, &m));
  EXPECT_EQ(m.param1, LINEDEVSTATE_MAINTENANCE) << "OUTOFSERVICE came before the mask allowed it";
  EXPECT_EQ(m.device, line);
  // 42 is the instance value given to Open, and it comes back with the line's messages.
  EXPECT_EQ(m.instance, 42u);
}

}  // namespace
