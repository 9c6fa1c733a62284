/*
 * Runs a session as a loop over the single bytes that arrive between packets and hands a B packet
 * to HandleBPacket, which exchanges parameters or carries a whole transfer before it returns. The
 * link reads, sends and acknowledges packets; the code here decides what they mean and what goes
 * to disk. between_ records how the last packet ended and so selects the answer to the next ENQ.
 * outcome_ describes the last transfer request and is cleared by a new parameter exchange.
 * Handlers return false on failure, usually straight from Failed, which reports the error first.
 */
#include "bplus/BPlusTransfer.h"

#include <sys/stat.h>
#include <cerrno>

#include "bplus/BPlusCheck.h"
#include "bplus/BPlusNames.h"
#include "bplus/BPlusParameters.h"
#include "platform/File.h"
#include "platform/StringTable.h"

namespace {

constexpr char kEnq = 0x05;
constexpr char kDle = 0x10;
constexpr char kEsc = 0x1B;
// The answer to ENQ: DLE '+' '+' DLE '0'.
constexpr char kEnqAnswer[] =
    "\x10++\x10"
    "0";
constexpr char kIdentification[] = "#TORVEN:1.51:W31,CA,PB,+";
// After an ENQ answered with a completed transfer's digit: a quiet line this
// long ends the host's resynchronisation.
constexpr int kResyncGapMs = 1000;

// String ids.
constexpr UINT kPleaseWait = 64100;
constexpr UINT kRenamedAfterRefusedResume = 1100;
constexpr UINT kRenamedBesideExisting = 64101;

// Creation must fail when the name is taken: Download and CreateNumbered read EEXIST as "choose
// another way" and any other error as final.
constexpr unsigned kNewFile =
    qv::File::modeWrite | qv::File::modeCreateNew | qv::File::modeNoFollow | qv::File::shareDenyWrite;

std::string WithName(UINT id, std::string_view name) {
  std::string text = qv::LoadString(id);
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// lstat looks at the entry itself, so a symbolic link is not a regular file here even when it
// points to one, and Download then does not resume into it.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// A nonzero nameSeed makes the sequence of numbered names repeatable.
CBPlusTransfer::CBPlusTransfer(TransferLine& line, TransferStatusSink& sink, const BPlusSettings& settings)
    : CBinaryTransfer(line, sink),
      settings_(settings),
      link_(*this, settings.timeouts),
      random_(settings.nameSeed ? settings.nameSeed : std::random_device{}()) {}

std::string CBPlusTransfer::Identification() {
  unsigned sum = 0;
  // The checksum is the plain sum of the characters modulo 65536, written in decimal: this text
  // adds up to 1466, so "1466" and CR follow it.
  for (const char* p = kIdentification; *p; ++p) sum += static_cast<unsigned char>(*p);
  return std::string(kIdentification) + std::to_string(sum & 0xFFFF) + "\r";
}

bool CBPlusTransfer::Run() {
  link_.SetIdentification(Identification());
  // The first packet is read with its lead-in; later ones come after the loop has already taken
  // DLE and 'B', hence the true passed there.
  bool result = HandleBPacket(false);
  // Answers without a packet between them are bounded like errors: a host that
  // only ever asks does not keep the line out of text mode.
  int answers = 0;
  // An ENQ right after a completed transfer got that transfer's digit: an ENQ
  // close behind it belongs to the same resynchronisation.
  bool resyncing = false;
  int c = 0;
  for (;;) {
    c = GetByte(resyncing ? kResyncGapMs : settings_.idleTimeoutMs);
    if (c == kTimedOut && resyncing) {
      // The host is quiet again: it has the acknowledgement, and an ENQ from
      // now on starts anew.
      resyncing = false;
      // Until this quiet gap between_ stays completed, so each further ENQ gets the old digit
      // again and opens a new gap of 1000 ms.
      between_ = Between::start;
      continue;
    }
    resyncing = false;
    if (c < 0) break;
    // With an errorLimit of 10 the eleventh answer in a row ends the run; only a packet that is
    // not a stray sets the count back.
    if ((c == kEnq || c == kDle || c == kEsc) && ++answers > settings_.timeouts.errorLimit) break;
    if (c == kEnq) {
      bool sent;
      if (between_ == Between::session) {
        // The host lost a packet after the exchange: the sequence stands.
        sent = link_.SendAck();
      } else if (between_ == Between::completed) {
        // TransferRequest has already reset the sequence, so the digit the host missed has to come
        // from the previous one.
        sent = link_.SendPreviousAck();
        resyncing = true;
      } else {
        // The host starts over: both sides stand at '0' again.
        link_.Reset();
        sent = WriteBlock(kEnqAnswer, 5);
      }
      if (!sent) break;
    } else if (c == kDle) {
      int d = GetByte(settings_.idleTimeoutMs);
      if (d < 0) {
        c = d;
        break;
      }
      // After DLE any byte other than 'B' is dropped with it, and the pair still counts against
      // the limit.
      if (d == 'B') {
        bool stray = false;
        const bool handled = HandleBPacket(true, &stray);
        // A repeated old packet changes neither the result nor the answer count, so repeats alone
        // cannot prolong the session.
        if (!stray) {
          result = handled;
          answers = 0;
        }
      }
    } else if (c == kEsc) {
      int d = GetByte(settings_.idleTimeoutMs);
      if (d < 0) {
        c = d;
        break;
      }
      if (d == 'I') {
        if (!WriteBlock(Identification())) break;
        continue;
      }
      // Not a question for the identification: both bytes belong to the host's text and reach the
      // terminal in order before the run ends.
      ReportTerminalByte(kEsc);
      ReportTerminalByte(static_cast<char>(d));
      break;
    } else {
      ReportTerminalByte(static_cast<char>(c));
      break;
    }
  }
  if (between_ == Between::session) {
    // The parameters were exchanged and no transfer followed.
    if (c == kAborted) Cancelled();
    else ReportStatus(bplus_text::kNotResponding);
  }
  // Both parts are needed: result is also true after a mere "+" exchange, and completed stays true
  // when a later packet fails on the link.
  outcome_.succeeded = result && outcome_.completed;
  return outcome_.succeeded;
}

// The loop serves a packet that Negotiate received in place of an acknowledgement: it already
// waits in the link, so it is handled without another read.
bool CBPlusTransfer::HandleBPacket(bool leadInSeen, bool* stray) {
  // Before any "+" an ENQ is the host asking again for the start.
  link_.SetEnqAnswer(between_ == Between::start ? std::string(kEnqAnswer, 5) : std::string());
  const bool read = stray ? link_.ReadPacket(leadInSeen, stray) : link_.ReadPacket(leadInSeen);
  link_.SetEnqAnswer({});
  if (!read) {
    // between_ is left alone for a stray, so an ENQ after a completed transfer still gets that
    // transfer's digit.
    if (stray && *stray) return false;
    between_ = Between::start;
    return LinkFailed();
  }
  for (;;) {
    const std::string& p = link_.packet();
    char kind = p.empty() ? 0 : p[0];
    if (kind == '+') {
      bool pending = false;
      // Set before the exchange, so that a failed one leaves the run at the start; only success
      // moves it on to session.
      between_ = Between::start;
      if (!Negotiate(&pending)) return false;
      // A new session: what an earlier one moved is not its outcome.
      between_ = Between::session;
      outcome_ = BPlusOutcome();
      if (!pending) return true;
      continue;
    }
    between_ = Between::start;
    if (kind == 'T') return TransferRequest();
    if (kind == 'F') {
      // The text is taken before the acknowledgement goes out, because p refers to the link's own
      // packet.
      std::string text = FailureText(p);
      link_.SendAck();
      return Failed(std::string(bplus_text::kFailurePrefix) + text);
    }
    return Failed(bplus_text::kUnexpectedPacket, 'N', bplus_text::kUnexpectedPacket);
  }
}

bool CBPlusTransfer::Negotiate(bool* pending) {
  CBPlusParameters theirs = CBPlusParameters::Parse(link_.packet());
  // Merged before this side's packet is built, so that it announces the union of both quote sets.
  link_.quotes().Merge(theirs.quotes);
  std::string ours = CBPlusParameters::Ours(link_.blockSize(), link_.quotes()).Build();
  // This side's parameters are the acknowledgement of theirs.
  link_.SetQuoteAll(true);
  bool sent = link_.SendPacket(ours);
  link_.SetQuoteAll(false);
  if (!sent) return LinkFailed();
  CBPlusLink::Got got = link_.WaitForAcknowledgements(0);
  if (got == CBPlusLink::Got::failed) return LinkFailed();
  // The agreed values apply only now, after the host has answered; until then the packets of the
  // exchange run under the old ones.
  link_.Apply(AgreeParameters(theirs, link_.blockSize()));
  *pending = got == CBPlusLink::Got::packet;
  return true;
}

bool CBPlusTransfer::TransferRequest() {
  BPlusTransferRequest request = ParseTransferRequest(link_.packet());
  // The outcome is cleared before anything can fail, so a refused request does not keep the path
  // or the completion of the transfer before it.
  outcome_.direction = request.fault == BPlusTransferRequest::Fault::direction ? 0 : request.direction;
  outcome_.completed = false;
  outcome_.path.clear();
  std::string shown = CutText(request.name, kBPlusMaxNameLength);
  bool ok;
  switch (request.fault) {
    case BPlusTransferRequest::Fault::direction:
      ok = Failed(bplus_text::kInvalidDirection, 'N', bplus_text::kNotImplemented);
      break;
    case BPlusTransferRequest::Fault::type:
      ok = Failed(bplus_text::kInvalidType, 'N', bplus_text::kNotImplemented);
      break;
    case BPlusTransferRequest::Fault::name:
      if (request.direction == 'D') {
        std::string text = bplus_text::kCannotCreate + shown;
        ok = Failed(text, 'C', text);
      } else {
        std::string text = bplus_text::kCannotAccess + shown;
        ok = Failed(text, 'M', text);
      }
      break;
    default: ok = request.direction == 'D' ? Download(request) : Upload(request); break;
  }
  // Comes after the transfer and its failure packets, which still need the running sequence; the
  // next request starts from a fresh one.
  link_.Reset();
  between_ = ok && outcome_.completed ? Between::completed : Between::start;
  return ok;
}

// Returns false so that callers can return it directly. Without a code nothing is sent, as when
// the host does not respond or has itself reported the failure.
bool CBPlusTransfer::Failed(std::string_view status, char code, std::string_view text) {
  ReportStatus(status);
  if (code) link_.SendFailure(code, text);
  return false;
}

bool CBPlusTransfer::Cancelled() { return Failed(bplus_text::kAbortAcknowledged, 'A', bplus_text::kTransferCancelled); }

bool CBPlusTransfer::LinkFailed() {
  switch (link_.failure()) {
    case CBPlusLink::Failure::aborted: return Cancelled();
    case CBPlusLink::Failure::outOfSequence: return Failed(bplus_text::kOutOfSequence, 'E', bplus_text::kOutOfSequence);
    case CBPlusLink::Failure::unexpectedPacket:
      return Failed(bplus_text::kUnexpectedPacket, 'E', bplus_text::kUnexpectedPacket);
    // The host has already given up: its packet is acknowledged and its text shown, but no failure
    // packet goes back.
    case CBPlusLink::Failure::remoteFailure: {
      std::string text = FailureText(link_.packet());
      link_.SendAck();
      return Failed(text.empty() ? std::string(bplus_text::kEmptyFailure) : text);
    }
    default:
      if (Aborted()) return Cancelled();
      return Failed(bplus_text::kNotResponding);
  }
}

bool CBPlusTransfer::CreateNumbered(std::string_view name, qv::File* file, std::string* path, std::string* used) {
  // Every number once, from a random start: bounded, and O_EXCL makes the
  // test and the creation one step.
  constexpr unsigned kNumbers = 10000;
  unsigned start = std::uniform_int_distribution<unsigned>(0, kNumbers - 1)(random_);
  for (unsigned i = 0; i < kNumbers; ++i) {
    // The numbers wrap round: from a start of 9998 the third try is 0000.
    std::string candidate = BPlusNumberedName(name, (start + i) % kNumbers);
    std::string p = BPlusJoinName(settings_.downloadFolder, candidate);
    qv::FileError error(qv::FileCause::none, 0, p);
    if (file->Open(p, kNewFile, &error)) {
      *path = p;
      *used = candidate;
      return true;
    }
    // Only a taken name is worth another number; a missing folder or a full disk would fail the
    // same way each time.
    if (error.error() != EEXIST) return false;
  }
  return false;
}

// Opens the target in one of three ways: a new file, the existing one for a resume, or a numbered
// name beside it. The packet loop after that is shared, with resuming marking that the host may
// still refuse.
bool CBPlusTransfer::Download(const BPlusTransferRequest& request) {
  line_.SetLineState(2);
  const std::string cannotCreate = bplus_text::kCannotCreate + request.name;
  std::string name = BPlusDownloadName(request.name);
  if (name.empty() || settings_.downloadFolder.empty()) return Failed(cannotCreate, 'C', cannotCreate);
  std::string path = BPlusJoinName(settings_.downloadFolder, name);

  qv::File file;
  bool resuming = false;
  bool pending = false;  // the host's answer to the resume request came as a packet
  qv::FileError error(qv::FileCause::none, 0, path);
  if (!file.Open(path, kNewFile, &error)) {
    if (error.error() != EEXIST) return Failed(cannotCreate, 'C', cannotCreate);
    // A resume needs the setting, the host's agreement in the "+" exchange and a regular file;
    // otherwise the existing file is left untouched.
    if (settings_.resume && link_.downloadResume() > 0 && IsRegularFile(path)) {
      if (!file.Open(path, qv::File::modeReadWrite | qv::File::modeNoFollow | qv::File::shareDenyWrite))
        return Failed(cannotCreate, 'C', cannotCreate);
      ReportStatus(qv::LoadString(kPleaseWait));
      uint64_t size = 0;
      uint16_t crc = 0;
      if (!BPlusFileCrc(file, &size, &crc)) return Failed(bplus_text::kDiskRead, 'I', bplus_text::kDiskRead);
      try {
        // Reading for the CRC moves the position, and the data packets must be appended behind
        // what is there.
        file.SeekToEnd();
      } catch (const qv::FileError&) {
        return Failed(bplus_text::kDiskRead, 'I', bplus_text::kDiskRead);
      }
      ReportFileStarted();
      // Must follow ReportFileStarted, which sets the offset to 0.
      RestartProgress(size);
      CBPlusLink::Got got = CBPlusLink::Got::failed;
      if (link_.SendPacket(BuildResumeRequest(size, crc))) got = link_.WaitForAcknowledgements(0);
      if (got == CBPlusLink::Got::failed) {
        if (Aborted()) return Cancelled();
        return Failed(bplus_text::kCannotResume);
      }
      pending = got == CBPlusLink::Got::packet;
      resuming = true;
    } else {
      std::string used;
      if (!CreateNumbered(name, &file, &path, &used)) return Failed(cannotCreate, 'C', cannotCreate);
      ReportStatus(WithName(kRenamedBesideExisting, used));
    }
  }
  // A resume request has already answered the host's 'T' packet, so only a fresh download
  // acknowledges it here.
  if (!resuming) {
    ReportFileStarted();
    if (!link_.SendAck()) return LinkFailed();
  }

  for (;;) {
    if (!pending) {
      if (Aborted()) return Cancelled();
      if (!link_.ReadPacket(false)) return LinkFailed();
    }
    pending = false;
    const std::string& p = link_.packet();
    char kind = p.empty() ? 0 : p[0];
    char sub = p.size() > 1 ? p[1] : 0;
    if (kind == 'N') {
      try {
        file.Write(p.data() + 1, p.size() - 1);
      } catch (const qv::FileError&) {
        return Failed(bplus_text::kDiskWrite, 'I', bplus_text::kDiskWrite);
      }
      // The first data means the host accepted the resume: from here on 'Tf' is unexpected, and an
      // 'F' is reported as an ordinary failure.
      resuming = false;
      AddProgress(p.size() - 1);
    } else if (kind == 'T' && sub == 'I') {
      ReportFileSize(ParseFileInformation(p));
    } else if (kind == 'T' && sub == 'C') {
      try {
        // Closed before the acknowledgement, so that a write error appearing only on closing can
        // still be told to the host.
        file.Close();
      } catch (const qv::FileError&) {
        return Failed(bplus_text::kDiskWrite, 'I', bplus_text::kDiskWrite);
      }
      if (!link_.SendAck()) return LinkFailed();
      outcome_.completed = true;
      outcome_.path = path;
      return true;
    } else if (kind == 'T' && sub == 'f' && resuming) {
      // Resume refused: the existing file stays, the whole file comes anew.
      file.Abort();
      std::string used;
      if (!CreateNumbered(name, &file, &path, &used)) return Failed(cannotCreate, 'C', cannotCreate);
      ReportStatus(WithName(kRenamedAfterRefusedResume, used));
      resuming = false;
      RestartProgress(0);
    } else if (kind == 'F') {
      std::string text = FailureText(p);
      link_.SendAck();
      file.Abort();
      ReportStatus((resuming ? bplus_text::kCannotResumePrefix : bplus_text::kFailurePrefix) + text);
      return false;
    } else {
      return Failed(bplus_text::kUnexpectedPacket, 'N', bplus_text::kUnexpectedPacket);
    }
    // Reached only after a packet has been handled: data is acknowledged once written, a refusal
    // once the new file exists.
    if (!link_.SendAck()) return LinkFailed();
  }
}

bool CBPlusTransfer::Upload(const BPlusTransferRequest& request) {
  line_.SetLineState(1);
  const std::string cannotAccess = bplus_text::kCannotAccess + request.name;
  qv::File file;
  bool chosen = false;
  if (settings_.uploadFile.empty() && settings_.chooseUpload) {
    settings_.uploadFile = sink_.ChooseUploadFile(request.name);
    // A file the user picked for this request may have any name; a registered one must match the
    // name the host asks for.
    chosen = !settings_.uploadFile.empty();
  }
  if (settings_.uploadFile.empty() || (!chosen && !BPlusIsRegisteredUpload(request.name, settings_.uploadFile)) ||
      !file.Open(settings_.uploadFile, qv::File::modeRead | qv::File::shareDenyWrite))
    return Failed(cannotAccess, 'M', cannotAccess);
  ReportFileStarted();
  uint64_t size = 0;
  try {
    size = file.GetLength();
  } catch (const qv::FileError&) {
    return Failed(bplus_text::kDiskRead, 'I', bplus_text::kDiskRead);
  }
  ReportFileSize(size);

  // The first data packet is the acknowledgement of the request.
  std::string packet(static_cast<size_t>(link_.blockSize()), '\0');
  // The kind byte takes one place of the block and stays there for every packet: with a block size
  // of 513, up to 512 file bytes follow it.
  packet[0] = 'N';
  for (;;) {
    if (Aborted()) return Cancelled();
    size_t n = 0;
    try {
      n = file.Read(packet.data() + 1, packet.size() - 1);
    } catch (const qv::FileError&) {
      return Failed(bplus_text::kDiskRead, 'I', bplus_text::kDiskRead);
    }
    // An empty file sends no data packet, so "TC" is then the answer to the request.
    if (n == 0) break;
    if (!link_.SendPacket(std::string_view(packet.data(), n + 1))) return LinkFailed();
    AddProgress(n);
  }
  // Only Got::acknowledged completes the upload; a packet arriving in its place is treated as a
  // link failure.
  if (!link_.SendPacket("TC") || link_.WaitForAcknowledgements(0) != CBPlusLink::Got::acknowledged) return LinkFailed();
  outcome_.completed = true;
  return true;
}

BPlusOutcome RunBPlusSession(TransferLine& line, TransferStatusSink& sink, const BPlusSettings& settings,
                             const std::function<void(const BPlusOutcome&)>& decided) {
  BPlusOutcome outcome;
  {
    CBPlusTransfer transfer(line, sink, settings);
    transfer.Run();
    if (decided) decided(transfer.outcome());
    // Ended explicitly so that unread bytes go back after decided and before TransferEnded; the
    // destructor's own End then does nothing.
    transfer.End();
    outcome = transfer.outcome();
  }
  sink.TransferEnded(!outcome.succeeded);
  return outcome;
}
