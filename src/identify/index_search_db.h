// The in-memory IndexSearch identification database of an instance.
// This first version is empty; the database and its file join it later.
#pragma once

namespace vexa::identify {

class CIndexSearchDB {};

}  // namespace vexa::identify
