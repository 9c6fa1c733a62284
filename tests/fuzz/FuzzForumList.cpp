// Fetching the forum directory over fuzzed host replies on an in-memory
// line: a defined result, nothing sent after a code, and a list file that
// exists only when the fetch ended well and then opens with a whole
// category line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzScratch.h"
#include "MemoryHost.h"
#include "patrol/areas/ForumListFetch.h"
#include "platform/Settings.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string made = fuzzsupport::ScratchFolder("fuzz-forum-list");
  g_folder = made + "/";
  ::setenv("QUORVEL_CONFIG_DIR", made.c_str(), 1);
  qv::Settings::ResetAppForTesting();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_folder + "FORUM.USR";
  ::unlink(path.c_str());
  CPatrolContext context;
  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
  tree.SetFlagBits(0, ROOT_FETCH_FORUM_LIST, ROOT_FETCH_FORUM_LIST);
  context.placeTree = &tree;
  context.dataFolder = g_folder;
  MemoryHost host(context, std::string_view(reinterpret_cast<const char*>(data), size));
  CPatrolSession session(&context);
  host.Start(session);
  CItemRecord root;
  root.m_nIndex = 0;
  root.m_pItem = tree.GetAt(0);
  const int r = CForumListFetch(session).FetchForumList(&root);
  if (r > 0 || r < -22) std::abort();
  const bool cleared = (tree.GetAt(0)->GetFlags() & ROOT_FETCH_FORUM_LIST) == 0;
  std::ifstream in(path, std::ios::binary);
  if (cleared != static_cast<bool>(in)) std::abort();  // the list is there exactly when the flag went
  if (in) {
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!list.empty()) {
      if (list[0] != '[') std::abort();
      const size_t end = list.find("\r\n");
      if (end == std::string::npos || end < 1 || list[end - 1] != ']') std::abort();
      if (list.substr(1, end - 1).find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
    }
  }
  return 0;
}
