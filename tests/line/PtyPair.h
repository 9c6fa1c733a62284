// A pseudo-terminal pair made by a test: the test plays the modem on the
// master side, the line opens the slave by its path.
#pragma once

#include <string>

class PtyPair {
 public:
  PtyPair();  // fails the test when no pair can be made
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slave_; }
  bool Write(const std::string& bytes);
  // Whatever arrives within ms, ending early once `until` bytes came.
  std::string Read(int ms, size_t until = static_cast<size_t>(-1));
  // The modem goes away: the slave side sees a hang-up.
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slave_;
};
