// The registry stand-in of Linux: keys and values in memory.
#include <map>
#include <memory>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/RegistryStandIn.h"

namespace platform {

namespace {

struct Value {
    std::uint32_t type = 0;
    Bytes data;
    bool exact = true;  // false: characters lost on the way to code page 936
};
using Key = std::map<Text, Value>;  // by lower-case value name

struct Store {
    // Guards keys and opens; each function that touches them holds it.
    std::mutex mutex;
    std::map<std::pair<RegistryRoot, Text>, Key> keys;  // by root and normalised subkey
    int opens = 0;
};

Store& TheStore() {
    // The registry is the system's, one per process; never destroyed: worker
    // threads may still read at exit.
    static Store* store = new Store;
    return *store;
}

// The one form in which subkeys are stored and looked up: "Software\App\" and "software\app" name
// the same key.
Text Normalised(const Text& subkey) {
    Text s = ToLowerAscii(subkey);
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// Holds the names of a key and no pointer into the map. Each query looks the key up again, so a
// handle outlives the deletion of its key: queries then return false, until a key of that name is
// set again.
struct Handle {
    RegistryRoot root;
    Text subkey;
};

}  // namespace

RegistryKey OpenRegistryKey(RegistryRoot root, const Text& subkey, bool create) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Counted before the lookup, so an attempt on a key that does not exist counts too.
    ++store.opens;
    const auto id = std::make_pair(root, Normalised(subkey));
    if (store.keys.find(id) == store.keys.end()) {
        if (!create) return {};
        // operator[] adds the key, still without values.
        store.keys[id];
    }
    return RegistryKey(new Handle{root, id.second});
}

// type and data change only when the value is found; exact is true after a failure. The data is
// copied under the lock, so the caller's bytes do not depend on later changes to the store.
bool QueryRegistryValue(const RegistryKey& key, const Text& valueName, std::uint32_t& type, Bytes& data,
                        bool& exact) {
    exact = true;
    const auto* handle = static_cast<const Handle*>(key.Get());
    if (!handle) return false;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    const auto k = store.keys.find({handle->root, handle->subkey});
    if (k == store.keys.end()) return false;
    const auto v = k->second.find(ToLowerAscii(valueName));
    if (v == k->second.end()) return false;
    type = v->second.type;
    data = v->second.data;
    exact = v->second.exact;
    return true;
}

// Takes back the real type that the void pointer hides, so that delete matches the new in
// OpenRegistryKey.
void CloseRegistryKey(void* handle) { delete static_cast<Handle*>(handle); }

namespace standin {

void SetRegistryValue(RegistryRoot root, const Text& subkey, const Text& valueName, std::uint32_t type,
                      const Bytes& data) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Adds the key and the value when they are missing, else replaces the value whole. exact keeps
    // its default of true, since raw bytes go through no conversion.
    store.keys[{root, Normalised(subkey)}][ToLowerAscii(valueName)] = Value{type, data};
}

void SetRegistryString(RegistryRoot root, const Text& subkey, const Text& valueName, const std::string& utf8) {
    Text text;
    const bool exact = Utf8ToCp936Exact(utf8, text);
    Bytes data(text.begin(), text.end());
    // The terminating null is part of the stored data, so "ab" takes three bytes.
    data.push_back(0);
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.keys[{root, Normalised(subkey)}][ToLowerAscii(valueName)] = Value{kRegSz, data, exact};
}

void DeleteRegistryKey(RegistryRoot root, const Text& subkey) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Erasing a key that is not there does nothing.
    store.keys.erase({root, Normalised(subkey)});
}

int RegistryOpenCount() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.opens;
}

}  // namespace standin

}  // namespace platform
