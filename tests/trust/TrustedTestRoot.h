// The test authority trusted for as long as one of these lives, through the
// current user's Root store of the test prefix (nothing on the machine).
// Test programs running at the same time share one entry: the first to come
// adds it, the last to leave removes it.
#pragma once

#include <string>

class TrustedTestRoot {
public:
    // `pemFile`: the path of the authority's certificate, in PEM.
    explicit TrustedTestRoot(const std::string& pemFile);
    ~TrustedTestRoot();
    TrustedTestRoot(const TrustedTestRoot&) = delete;
    TrustedTestRoot& operator=(const TrustedTestRoot&) = delete;

    bool Trusted() const { return trusted_; }

    // Outside any holder: the authority in `pemFile` trusted, or no longer,
    // until told otherwise (the demo world's prefix).
    static bool Add(const std::string& pemFile);
    static bool Remove(const std::string& pemFile);

private:
    std::string der_;
    void* users_ = nullptr;  // a named semaphore counting the holders
    bool trusted_ = false;
};
