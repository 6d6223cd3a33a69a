#pragma once

namespace folvarin {

// The interface language; every start is Portuguese.
enum class AppLang { pt, en };

} // namespace folvarin
