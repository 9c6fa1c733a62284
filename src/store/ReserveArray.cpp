/*
 * Keeps an ordered list of owned definitions and hands out ids from a counter. Lookup and removal
 * by id first turn the id into an index, then rely on the bounds check of the index form, so an
 * unknown id ends as null. Ids are not checked for duplicates when a definition is appended; a
 * search finds the first match in table order.
 */
#include "store/ReserveArray.h"

#include <utility>

#include "store/ArchiveForms.h"

int32_t CReserveArray::NewId() {
  // Added as unsigned because signed overflow is undefined; after the largest positive id the
  // count goes on through the negative ones.
  int32_t id = static_cast<int32_t>(static_cast<uint32_t>(m_nNextId) + 1);
  // IndexOfId refuses 0 and -1, so a definition stored under either could not be found again.
  if (id == 0 || id == -1) id = 1;
  m_nNextId = id;
  return id;
}

int32_t CReserveArray::Add(std::string title, int32_t image, int32_t priority, DWORD actions) {
  const int32_t id = NewId();
  m_items.push_back(std::make_unique<CReserve>(std::move(title), image, priority, actions, id));
  return id;
}

int CReserveArray::Append(std::unique_ptr<CReserve> reserve) {
  if (!reserve) return -1;
  m_items.push_back(std::move(reserve));
  return GetCount() - 1;
}

CReserve* CReserveArray::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

CReserve* CReserveArray::FindById(int32_t id) const { return GetAt(IndexOfId(id)); }

int CReserveArray::IndexOfId(int32_t id) const {
  if (id == 0 || id == -1) return -1;
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->m_nId == id) return static_cast<int>(i);
  return -1;
}

int32_t CReserveArray::GetIdAt(int index) const {
  const CReserve* r = GetAt(index);
  return r ? r->m_nId : 0;
}

int32_t CReserveArray::GetIdAfter(int32_t id) const {
  const int index = IndexOfId(id);
  return index == -1 ? GetIdAt(0) : GetIdAt(index + 1);
}

std::unique_ptr<CReserve> CReserveArray::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  std::unique_ptr<CReserve> r = std::move(m_items[static_cast<size_t>(index)]);
  // The move left a null slot; erasing it keeps the other methods from dereferencing null and
  // shifts later indexes down by one.
  m_items.erase(m_items.begin() + index);
  return r;
}

std::unique_ptr<CReserve> CReserveArray::RemoveById(int32_t id) { return RemoveAt(IndexOfId(id)); }

void CReserveArray::RemoveAll() {
  for (auto& r : m_items) r->ClearTitle();
  m_items.clear();
}

namespace {

std::unique_ptr<qv::CObject> CreateReserveArray() { return std::make_unique<CReserveArray>(); }
const qv::CRuntimeClass kReserveArrayClass{"CReserveArray", 1, &CreateReserveArray};

}  // namespace

const qv::CRuntimeClass* CReserveArray::RuntimeClass() {
  static const bool registered = (qv::RegisterRuntimeClass(&kReserveArrayClass), true);
  (void)registered;
  return &kReserveArrayClass;
}

void CReserveArray::Serialize(qv::CArchive& ar) {
  if (ar.IsStoring()) {
    qvstore::WriteObjects(ar, m_items);
    ar.WriteI32(m_nNextId);
    ar.WriteI32(0);
    return;
  }
  // Everything is read into locals first, so a read that throws leaves the present table and
  // counter untouched.
  std::vector<std::unique_ptr<CReserve>> items;
  qvstore::ReadObjects<CReserve>(ar, &items);
  const int32_t nextId = ar.ReadI32();
  ar.ReadU32();
  RemoveAll();
  m_items = std::move(items);
  m_nNextId = nextId;
}
