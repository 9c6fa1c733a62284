// The ordered table of patrol-action definitions of one place kind, with the
// counter that gives the next id, with its archive form. A place names its
// definition by id; the table owns the definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "store/Reserve.h"

class CReserveArray : public qv::CObject {
 public:
  // The first id given is 257.
  static constexpr int32_t kInitialNextId = 256;

  CReserveArray() = default;
  CReserveArray(const CReserveArray&) = delete;
  CReserveArray& operator=(const CReserveArray&) = delete;

  static const qv::CRuntimeClass* RuntimeClass();  // "CReserveArray", schema 1
  const qv::CRuntimeClass* GetRuntimeClass() const override { return RuntimeClass(); }
  // The object array of definitions, the next id, 0. Loading replaces the
  // definitions and the counter.
  void Serialize(qv::CArchive& ar) override;

  // counter + 1; a counter of -1 or -2 gives 1 instead, so 0 and -1 are never given.
  int32_t NewId();
  // Gives the last id back (a cancelled dialog).
  void UndoNewId() { m_nNextId = static_cast<int32_t>(static_cast<uint32_t>(m_nNextId) - 1); }

  // A new definition with a new id at the end; its id.
  int32_t Add(std::string title, int32_t image, int32_t priority, DWORD actions);
  // Takes over a definition, its id unchanged; its index (-1 for null).
  int Append(std::unique_ptr<CReserve> reserve);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  // Null outside the table.
  CReserve* GetAt(int index) const;
  CReserve* FindById(int32_t id) const;
  // -1 for ids 0 and -1 and for unknown ids.
  int IndexOfId(int32_t id) const;
  // 0 outside the table.
  int32_t GetIdAt(int index) const;
  // The id after id in table order; 0 after the last; the first id (0 for an
  // empty table) when id is not in the table.
  int32_t GetIdAfter(int32_t id) const;

  // Take a definition out and hand it to the caller; null when there is none.
  std::unique_ptr<CReserve> RemoveAt(int index);
  std::unique_ptr<CReserve> RemoveById(int32_t id);
  // Deletes every definition (each title cleared first); the counter stays.
  void RemoveAll();

  int32_t m_nNextId = kInitialNextId;

 private:
  std::vector<std::unique_ptr<CReserve>> m_items;
};
