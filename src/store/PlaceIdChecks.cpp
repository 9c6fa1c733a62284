#include "store/PlaceIdChecks.h"

#include <cstdio>
#include <map>

#include "store/Item.h"
#include "store/NifDoc.h"
#include "store/StoreEvents.h"

std::string StoredPlaceId(std::string_view id) {
  CItem record;
  record.SetId(std::string(id).c_str());
  return record.m_szId;
}

bool IsPlaceIdKeptWhole(std::string_view id) { return StoredPlaceId(id) == id; }

namespace {

// A numbered id of the store: "~C%06d" for a clipping folder, else
// "~M%06d" from the mail-folder counter, whose files are known to be free.
std::string FreshId(CNifDoc& doc, int kind) {
  const bool clip = kind == KIND_CLIP_FOLDER;
  const int number = clip ? doc.NewClipFolderNumber() : doc.NewMailFolderNumber();
  if (number == 0) return {};
  char id[16];
  std::snprintf(id, sizeof id, clip ? "~C%06d" : "~M%06d", number);
  return id;
}

}  // namespace

int RefileCollidingPlaces(CNifDoc& doc) {
  CItemArray& tree = doc.GetPlaceTree();
  const auto keyOf = [&](const std::string& id, int i) {
    std::string key;
    return CNifDoc::MakeIndexFileName(&key, id, tree.GetKind(i), tree.GetNumber(i)) ? key : std::string();
  };
  // Every index-file name in use, with the first place that has it.
  std::map<std::string, int> owner;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const std::string key = keyOf(tree.GetId(i), i);
    if (!key.empty()) owner.emplace(key, i);
  }
  // Tree index -> {old id, new id} of the places given a new id.
  std::map<int, std::pair<std::string, std::string>> refiled;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const std::string id = tree.GetId(i);
    const std::string key = keyOf(id, i);
    if (key.empty()) continue;  // no files of its own, or refused whenever they are asked for
    const bool hidden = id.empty();
    if (!hidden && owner[key] == i) continue;

    std::string fresh;
    const auto parent = refiled.find(tree.GetParent(i));
    if (parent != refiled.end() && parent->second.first == id && !owner.count(keyOf(parent->second.second, i)))
      fresh = parent->second.second;
    if (fresh.empty()) fresh = FreshId(doc, tree.GetKind(i));
    const std::string freshKey = fresh.empty() ? std::string() : keyOf(fresh, i);
    if (freshKey.empty() || owner.count(freshKey)) continue;
    if (hidden && owner[key] == i) {
      // Its files are its own: they move with it (a failed move is reported).
      doc.RenamePlaceFiles(i, fresh);
      if (tree.GetId(i) != fresh) continue;
    } else {
      // The files are the earlier place's and stay with it.
      tree.SetId(i, fresh.c_str());
    }
    owner.emplace(freshKey, i);
    refiled[i] = {id, fresh};
    doc.AddEventFormatted(IDS_PLACE_REFILED, tree.GetTitle(i) + " (" + fresh + ")");
  }
  return static_cast<int>(refiled.size());
}
