// Deleting subtrees of a place of 20,000 entries with 100 MB of bodies: every
// entry (the tree below the head), and a 2,000-message thread at the front.
// Each against copying the body file once with read()/write() in 64 KiB
// blocks, made durable as the compaction makes its copy, plus one save of the
// index file (target: at most 3x).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"

namespace {

constexpr int kEntries = 20000;
constexpr int kBodyBytes = 5000;  // 100 MB in all
constexpr int kThread = 2000;

struct Place {
  std::unique_ptr<CNifDoc> doc;
  CItemArray* list = nullptr;
  std::string folder;
};

// A fresh store whose mail folder holds the entries; the first kThread form one thread.
Place Build() {
  Place p;
  char folderTemplate[] = "/tmp/quorvel-bench-delete-XXXXXX";
  if (!mkdtemp(folderTemplate)) std::abort();
  p.folder = std::string(folderTemplate) + "/";
  p.doc = std::make_unique<CNifDoc>();
  p.doc->SetUserFolder(p.folder);
  p.doc->DeleteContents();
  p.doc->SetFirstRunDefaults("secret12");
  SetOpenDocument(p.doc.get());
  const int place = p.doc->InsertMailFolder(1);
  p.list = p.doc->OpenOrCreatePlaceListAt(place);
  if (!p.list || p.list->OpenDataFile() != 0) std::abort();
  const std::string body = std::string(kBodyBytes - 2, 'm') + "\r\n";
  int root = 0;
  for (int i = 0; i < kEntries; ++i) {
    CItem item;
    item.m_nNumber = i + 1;
    item.m_nKind = KIND_RECEIVED_MAIL;
    item.m_nLines = 1;
    item.m_nOffset = p.list->GetDataPosition();
    item.m_nSize = p.list->WriteDataString(body);
    item.SetTitle("mail");
    CItemRecord rec;
    rec.m_nIndex = i == 0 || i >= kThread ? 0 : (i % 3 ? root : i);  // the thread: replies and chains
    rec.m_pItem = &item;
    rec.m_dwMask =
        ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_LINES | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_TITLE;
    const int index = p.list->AppendItem(&rec);
    if (i == 0) root = index;
  }
  p.list->CloseDataFile();
  p.doc->SavePlaceList(p.list);
  return p;
}

void Drop(Place& p) {
  p.doc->ReleasePlaceList(p.list);
  SetOpenDocument(nullptr);
  p.doc.reset();
  std::error_code ignored;
  std::filesystem::remove_all(p.folder, ignored);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Baseline() {
  Place p = Build();
  const auto start = std::chrono::steady_clock::now();
  const std::string from = p.list->GetDataFilePath(), to = from + ".copy";
  const int in = ::open(from.c_str(), O_RDONLY), out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> block(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got <= 0) break;
    if (::write(out, block.data(), static_cast<size_t>(got)) != got) std::abort();
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
  p.list->m_bDirty = TRUE;
  p.list->Save(p.list->GetIndexPath());
  const double seconds = Seconds(start);
  Drop(p);
  return seconds;
}

double DeleteAll() {
  Place p = Build();
  const auto start = std::chrono::steady_clock::now();
  p.doc->DeleteItemTree(p.list, 0, TRUE);
  const double seconds = Seconds(start);
  if (p.list->GetCount() != 1) std::abort();
  Drop(p);
  return seconds;
}

double DeleteThread() {
  Place p = Build();
  const auto start = std::chrono::steady_clock::now();
  p.doc->DeleteItemTree(p.list, 1, TRUE);
  const double seconds = Seconds(start);
  if (p.list->GetCount() != 1 + kEntries - kThread) std::abort();
  Drop(p);
  return seconds;
}

}  // namespace

int main() {
  double baseline = 1e30, all = 1e30, thread = 1e30;
  for (int round = 0; round < 2; ++round) {
    baseline = std::min(baseline, Baseline());
    all = std::min(all, DeleteAll());
    thread = std::min(thread, DeleteThread());
  }
  const int a = benchtiming::Report("bench_delete_tree (every entry)", all, baseline, 3.0);
  const int b = benchtiming::Report("bench_delete_tree (a thread at the front)", thread, baseline, 3.0);
  return a | b;
}
