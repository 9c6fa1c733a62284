// Shared pieces of the body-file benchmarks: CP932 bodies of a given size and
// place lists whose bodies are appended the way the patrol appends them.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ItemBenchData.h"
#include "store/ItemArray.h"

namespace bench {

// Bytes as Base 64 text in CR LF lines of 76 characters, as mail carries it.
inline std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    if ((column += 4) == 76) {
      out += "\r\n";
      column = 0;
    }
  }
  if (column) out += "\r\n";
  return out;
}

// A body of about `size` bytes: CR LF lines of CP932 text, different for each n.
inline std::string MakeBody(int n, size_t size) {
  std::string body;
  body.reserve(size + 80);
  int line = 0;
  while (body.size() < size) {
    std::string text = std::to_string(n) + ":" + std::to_string(line++) + " ";
    while (text.size() < 60) text += kTitles[(n + line) % 3];
    body += text.substr(0, 60);
    body += "\r\n";
  }
  body.resize(size - 2);
  body += "\r\n";
  return body;
}

// A list attached to a place and to an index path in folder.
inline void AttachList(CItemArray& list, CItem& place, const std::string& indexPath) {
  place.m_nKind = KIND_CONFERENCE;
  place.SetId("FBENCH");
  list.Load(indexPath, &place);
  list.AddItemDefaults(-1, 0, 0, "FBENCH.MA0", "bench", KIND_SUBFOLDER, 0);
}

// Appends one entry with its body; the writer must be open.
inline int AppendBody(CItemArray& list, int number, const std::string& body) {
  const int offset = list.GetDataPosition();
  const int size = list.WriteDataString(body);
  if (size < 0) return -1;
  CItem item(0, -1, number, offset, "ABC01234", kTitles[number % 3], KIND_MESSAGE, 1, FILETIME{}, "",
             kNames[number % 3], 0, 0, 0);
  item.m_nSize = size;
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                 ITEM_FIELD_ID | ITEM_FIELD_TITLE | ITEM_FIELD_NAME;
  return list.AppendItem(&rec);
}

// Copies a file with read and write in 64 KiB blocks.
inline bool CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY), out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0) return false;
  std::vector<char> block(64 * 1024);
  ssize_t n;
  while ((n = read(in, block.data(), block.size())) > 0)
    if (write(out, block.data(), static_cast<size_t>(n)) != n) return false;
  close(in);
  close(out);
  return n == 0;
}

}  // namespace bench
