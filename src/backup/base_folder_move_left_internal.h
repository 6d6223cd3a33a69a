#pragma once

#include <QSettings>
#include <QString>

#include <vector>

// Used only by the files of BaseFolderMove.
namespace folvarin::folder_move_detail {

// An attachment folder a move given up left files in.
struct LeftPlace {
    QString anexos;
    QString userTag;
};

// The places as the program wrote them: any other entry is dropped, and a list longer than the
// program keeps is not its own at all. Only the user's preferences hold them, but what is listed
// from there can be deleted from the attachments page.
std::vector<LeftPlace> leftPlaces(QSettings &prefs);
// The newest places the program keeps, or none (the key goes).
void storeLeftPlaces(QSettings &prefs, std::vector<LeftPlace> places);

} // namespace folvarin::folder_move_detail
