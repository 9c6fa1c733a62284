/*
 * Publishes one unowned document pointer across threads; the release store pairs with the acquire
 * load.
 */
#include "store/StoreDocument.h"

#include <atomic>

namespace {
std::atomic<StoreDocument*> g_document{nullptr};
}

StoreDocument* GetOpenDocument() { return g_document.load(std::memory_order_acquire); }

void SetOpenDocument(StoreDocument* document) { g_document.store(document, std::memory_order_release); }
