#include "backup/base_folder_move_left_internal.h"

#include "backup/base_folder_move.h"
#include "backup/base_folder_move_record_internal.h"
#include "model/export/user_folder_move.h"
#include "model/json.h"
#include "model/json_text.h"
#include "platform/preferences.h"

#include <QDir>

namespace folvarin {

namespace folder_move_detail {

namespace {

// The places that moves given up left files in, at most: each give-up adds one.
constexpr size_t kMaxLeftPlaces = 32;

// The attachment folder of a user's own as the program names it: `<base>/<user tag>/Anexos`, or
// `<documents>/Folvarin/Anexos/<user tag>` for a move to the documents folder; absolute, written plainly.
bool isLeftPlaceShape(const LeftPlace &p)
{
    if (!isPlainName(p.userTag) || !p.anexos.startsWith(QLatin1Char('/')) || QDir::cleanPath(p.anexos) != p.anexos)
        return false;
    return p.anexos.endsWith(QLatin1Char('/') + p.userTag + QStringLiteral("/Anexos"))
        || p.anexos.endsWith(QStringLiteral("/Folvarin/Anexos/") + p.userTag);
}

} // namespace

std::vector<LeftPlace> leftPlaces(QSettings &prefs)
{
    std::vector<LeftPlace> out;
    const std::optional<Json> parsed = parseJsonLimited(prefs.value(BaseFolderMove::kLeftKey).toString().toUtf8(), 3);
    if (!parsed || !parsed->is_array() || parsed->size() > kMaxLeftPlaces)
        return out;
    for (const Json &e : *parsed) {
        const Json *anexos = e.is_object() ? jsonMember(e, "anexos") : nullptr;
        const Json *tag = e.is_object() ? jsonMember(e, "user_tag") : nullptr;
        if (!anexos || !tag || !anexos->is_string() || !tag->is_string())
            continue;
        const LeftPlace p{fromStd(anexos->get<std::string>()), fromStd(tag->get<std::string>())};
        if (isLeftPlaceShape(p))
            out.push_back(p);
    }
    return out;
}

void storeLeftPlaces(QSettings &prefs, std::vector<LeftPlace> places)
{
    if (places.empty()) {
        prefs.remove(BaseFolderMove::kLeftKey);
        return;
    }
    // The newest are kept.
    if (places.size() > kMaxLeftPlaces)
        places.erase(places.begin(), places.end() - std::ptrdiff_t(kMaxLeftPlaces));
    Json list = Json::array();
    for (const LeftPlace &p : places)
        list.push_back(Json{{"anexos", toStd(p.anexos)}, {"user_tag", toStd(p.userTag)}});
    prefs.setValue(BaseFolderMove::kLeftKey, fromStd(list.dump()));
}

} // namespace folder_move_detail

QStringList BaseFolderMove::leftAttachmentRoots(const QString &userTag)
{
    using namespace folder_move_detail;
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    QStringList out;
    for (const LeftPlace &p : leftPlaces(*prefs)) {
        if (p.userTag == userTag && UserFolderMove::isPlainFolder(p.anexos))
            out << p.anexos;
    }
    return out;
}

} // namespace folvarin
