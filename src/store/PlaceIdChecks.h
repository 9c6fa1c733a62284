// Place ids against the record's fixed id field: an id the field would cut
// (a lone lead byte at the end, a NUL inside, more than it holds) names
// another file than the one the caller meant, maybe another place's, or a
// hidden one. Inserts and renames refuse such ids; a loaded tree whose places
// already share files this way, or have an empty id, gets fresh ids.
#pragma once

#include <string>
#include <string_view>

class CNifDoc;

// The id as a place record keeps it.
std::string StoredPlaceId(std::string_view id);

// TRUE when a place record keeps id exactly as given.
bool IsPlaceIdKeptWhole(std::string_view id);

// Gives every place of the loaded tree whose files would have a hidden name
// (an empty id) or be those of an earlier place a fresh id: the forum's own
// new id for the places below a forum that shared its id, else one of the
// store's numbered ids. A hidden place takes its files along; one that
// shared another's files leaves them to that place. Each is told by an
// event. Returns the number of places given a new id.
int RefileCollidingPlaces(CNifDoc& doc);
