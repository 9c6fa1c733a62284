// The host's side of B Plus framing, written for the tests apart from the
// engine: frames with either check, quoted by a given set, acknowledgements,
// and the parameter packets both sides use in the dialogues.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bplus/ScriptedLine.h"

namespace qvtest {

enum class Check { sum, crc };

// The bytes quoted by default: ETX, ENQ, DLE, XON, XOFF, NAK.
std::set<unsigned char> StartQuotes();
// Every control byte and every byte 0x80-0x9F.
std::set<unsigned char> AllQuotes();

unsigned char RefChecksum(std::string_view bytes);
unsigned RefCrc(std::string_view bytes);

// DLE 'B' digit data ETX check, the data and check bytes quoted from quotes.
std::string Frame(char seq, std::string_view data, Check check, const std::set<unsigned char>& quotes = StartQuotes());
// A host packet after the exchange (CRC, start quotes).
inline std::string Pkt(char seq, std::string_view data) { return Frame(seq, data, Check::crc); }
inline std::string Ack(char seq) { return std::string("\x10") + seq; }
// The digit n packets after '0'.
inline char Seq(int n) { return static_cast<char>('0' + n % 10); }

inline const std::string kNak = "\x15";
inline const std::string kEnqEnq = "\x05\x05";

std::string Bytes(std::initializer_list<int> bytes);

// A "+" packet: the host's standard parameters are those this side offers.
std::string StandardPlus();
// The host's "+" (digit '1', checksum, everything quoted), this side's answer
// with ours (digit '2', likewise), and the host's acknowledgement.
std::vector<LineStep> Opening(const std::string& hostPlus, const std::string& ourPlus);
std::vector<LineStep> Opening();

// All byte values, repeated to count bytes.
std::string EveryByte(size_t count);

void Append(std::vector<LineStep>* to, const std::vector<LineStep>& steps);

// Equal bytes; on a difference, the sizes and where they part.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

}  // namespace qvtest
