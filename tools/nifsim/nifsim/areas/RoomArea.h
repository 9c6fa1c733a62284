// One conference room, of a forum or of a patio: its text on entry, then
// "CCS(N)>" or "CCS(P)>" in a forum (after the read-only line for a read-only
// room), "PATIO(N)>" or "PATIO(P)>" in a patio; "RX n" moves to another room.
// Inside it: the title lists "RT"/"RM" (" n" or "N"), "E", the read pointer
// "RC n", reading "#n", deleting "RD n", and posting "SAY"/"COM" with text
// entry. "MRE ROOM:<ranges>" reads the new messages of several rooms and is
// taken by the forum and the patio (so also from inside a room).
#pragma once

#include <string>

#include "nifsim/Area.h"

namespace nifsim {

struct Room;

class RoomArea : public Area {
 public:
  enum class Owner { Forum, Patio };

  RoomArea(Owner owner, std::string key, int number, char mode, bool readOnly);
  // "MES n", "n" at a room list, "RX n"; key is the forum's short name or the
  // patio owner's ID. An unknown room leaves the host where it was.
  static void Enter(Session& s, Owner owner, const std::string& key, int number);
  // "MRE ROOM:1-3,5" (arg "ROOM:1-3,5").
  static void ReadMarked(Session& s, Owner owner, const std::string& key, const std::string& arg);

  const char* name() const override { return "room"; }
  std::string prompt(Session&) const override;
  bool text(Session& s, const std::string& line) override;

 private:
  // Runs f on the room under the world's lock; false when it is gone.
  template <typename F>
  bool WithRoom(Session& s, F&& f) const;
  void Titles(Session& s, bool comments, const std::string& from);
  void ReadPointer(Session& s, const std::string& arg);
  void Read(Session& s, int number);
  void Delete(Session& s, const std::string& arg);
  void Say(Session& s, bool comment);

  Owner owner_;
  std::string key_;
  int number_;
  char mode_;
  bool readOnly_;
};

}  // namespace nifsim
