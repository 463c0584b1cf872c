// pugixml at the helper object's dotted property paths, as a user of it
// would write them: each step the first child of that name (child(), a
// case-sensitive scan of the siblings), made when missing if asked to.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace qiv::bench {

inline pugi::xml_node PugixmlPath(pugi::xml_node root, const std::string& path, bool create)
{
    pugi::xml_node current = root;
    size_t begin = 0;
    for (;;) {
        const size_t dot = path.find('.', begin);
        const std::string name = path.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        pugi::xml_node next = current.child(name.c_str());
        if (!next && create) next = current.append_child(name.c_str());
        current = next;
        if (dot == std::string::npos || !current) return current;
        begin = dot + 1;
    }
}

}  // namespace qiv::bench
