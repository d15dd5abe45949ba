// Shared ownership by hand, as the toolkit's bitmaps and views use it: an
// object starts with one reference, remember() adds one, forget() drops
// one and deletes the object when none is left.
#pragma once

#include <cstdint>

class CReferenceCounter
{
public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    virtual ~CReferenceCounter() = default;

    void remember() { ++references; }
    void forget()
    {
        if (--references <= 0) delete this;
    }
    int32_t getNbReference() const { return references; }

private:
    int32_t references = 1;
};
