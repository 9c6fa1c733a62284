#include "store/DefaultAccelerators.h"

#include <array>

namespace {

constexpr BYTE V = FVIRTKEY | FNOINVERT;
constexpr BYTE C = V | FCONTROL;
constexpr BYTE S = V | FSHIFT;
constexpr BYTE A = V | FALT;
constexpr BYTE CS = C | FSHIFT;
constexpr BYTE AS = A | FSHIFT;

constexpr ACCEL K(BYTE flags, WORD key, WORD command) { return ACCEL{flags, 0, key, command}; }

// {flags, 0, key, command}, in the order of the main menu and then of the
// commands that only keys reach.
constexpr std::array kDefaultAccelerators{
    // File.
    K(C, 'S', 57603),        // save all
    K(C, 'P', 57607),        // print
    K(C, 'O', 32783),        // open another ID
    K(C, 'B', 32938),        // address book
    K(A, VK_RETURN, 32829),  // properties
    K(C, 'I', 32768),        // import all
    K(CS, 'I', 32985),       // import into this place
    K(C, 'E', 32960),        // export this place's messages
    K(CS, 'E', 32959),       // export the marked messages
    // Edit.
    K(A, VK_BACK, 57643),                      // undo
    K(C, 'Z', 57643), K(C, 'Y', 57644),        // redo
    K(S, VK_DELETE, 57635),                    // cut
    K(C, 'X', 57635), K(C, 'C', 57634),        // copy
    K(C, VK_INSERT, 57634), K(C, 'V', 57637),  // paste
    K(S, VK_INSERT, 57637), K(C, 'Q', 32825),  // copy with quote marks
    K(C, 'A', 57642),                          // select all
    K(C, 'M', 32912),                          // mark
    K(CS, 'M', 32936),                         // clear all marks
    K(C, 'F', 57636),                          // find
    K(V, VK_F3, 57640),                        // find next
    K(S, VK_F3, 32982),                        // find previous
    K(A, VK_F7, 32996),                        // query
    K(C, VK_F7, 32995),                        // query results
    K(V, VK_DELETE, 32771),                    // delete
    K(V, VK_F2, 32770),                        // rename
    // View.
    K(A, VK_DOWN, 32822),   // next message
    K(A, VK_UP, 32823),     // previous message
    K(CS, VK_DOWN, 32824),  // next unread message
    K(AS, VK_DOWN, 32887),  // next new message
    K(AS, VK_UP, 32888),    // previous new message
    K(C, VK_NEXT, 32946),   // next reserved place
    K(C, VK_PRIOR, 32947),  // previous reserved place
    K(V, VK_F8, 32941),     // next message being written
    K(S, VK_F8, 32942),     // previous message being written
    K(C, VK_F8, 32913),     // next marked message
    K(CS, VK_F8, 32914),    // previous marked message
    K(V, VK_F11, 32940),    // open this folder
    K(S, VK_F11, 32843),    // open all folders
    K(C, VK_SPACE, 32909),  // to the NIFTY-Serve folder
    K(A, VK_LEFT, 32921),   // back
    K(A, VK_RIGHT, 32920),  // forward
    K(C, 'U', 32927),       // zoom
    K(C, 'W', 32864),       // browser
    // Insert.
    K(V, 'S', 32872),  // reserve a post
    K(V, 'C', 32785),  // reserve a comment
    K(V, 'M', 32786),  // reserve a new mail
    K(V, 'R', 32988),  // reserve a reply mail
    K(V, 'F', 32883),  // reserve a forwarded mail
    // Communication.
    K(V, VK_F4, 32790),   // auto patrol
    K(V, VK_F5, 32884),   // check the reservations, then patrol
    K(S, VK_F5, 32795),   // stop the patrol
    K(C, VK_F5, 32796),   // log in only / disconnect
    K(V, VK_F12, 32916),  // skip
    // Options.
    K(C, 'H', 32831),  // connection settings
    K(C, 'K', 32833),  // customize
    K(C, 'D', 32910),  // definitions
    K(C, 'J', 32957),  // mail assistant
    // Window.
    K(A, 'B', 32846),  // browser
    K(A, 'T', 32781),  // terminal
    K(A, 'L', 32842),  // event log
    // Reached only by keys.
    K(A, '1', 32990),         // place-tree pane
    K(A, '2', 32991),         // subject-tree pane
    K(A, '3', 32992),         // message pane
    K(A, '4', 32993),         // enclosure pane
    K(CS, 'B', 32945),        // close the address book
    K(C, 'G', 32963),         // jump
    K(V, 'L', 32989),         // follow the link
    K(C, 'L', 32937),         // to the source of a reply or forward
    K(C, 'R', 32895),         // reverse subject order
    K(C, 'T', 32899),         // comment tree
    K(S, VK_F1, 57669),       // help
    K(C, VK_F3, 32999),       // clear the query highlight
    K(V, VK_F6, 57680),       // next pane
    K(S, VK_F6, 57681),       // previous pane
    K(V, VK_F7, 32997),       // next query hit
    K(S, VK_F7, 32998),       // previous query hit
    K(V, VK_F9, 32964),       // change the reservation
    K(AS, VK_RETURN, 32926),  // close the properties
    K(V, VK_SPACE, 32886),    // next unread and scroll
    K(S, VK_SPACE, 32922),    // back and scroll
    K(V, VK_TAB, 32812),      // next pane or icon
    K(S, VK_TAB, 32871),      // previous pane or icon
    K(V, 'Z', 33011),         // next new and scroll
    K(C, 'N', 57600),         // new (always disabled)
};

}  // namespace

std::span<const ACCEL> DefaultAcceleratorTable() { return kDefaultAccelerators; }
