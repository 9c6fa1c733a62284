#include "store/Reserve.h"

#include <utility>

CReserve::CReserve(std::string title, int32_t image, int32_t priority, DWORD actions, int32_t id)
    : m_strTitle(std::move(title)), m_nImage(image), m_nPriority(priority), m_dwActions(actions), m_nId(id) {}
