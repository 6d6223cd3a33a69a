#pragma once

#include "model/export/user_file_context.h"

namespace folvarin {

struct Services;

// The session e-mail, the "backup_folder" preference, the standard folders and the maker
// e-mail, as the model's folder rules need them. Without a backend the e-mail is empty.
UserFileContext currentUserFileContext(const Services &services);

} // namespace folvarin
