// The sibling programs of the album service, as this build makes them: the media
// scanner "\windows\Trawlix.exe" and the album application "\windows\ZAVAlbum.exe".
#pragma once

// Links the built programs into the current root's "windows" folder (made when
// missing), replacing what stood there. False when a link cannot be made.
bool InstallSiblingPrograms();
