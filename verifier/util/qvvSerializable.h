#pragma once

namespace VerifierUtil
{

class qvvBinOutputStream;
class qvvBinInputStream;

// What the verifier saves and loads through its own binary files.
class qvvSerializable
{
public:
    virtual ~qvvSerializable() = default;
    virtual void Serialize(qvvBinOutputStream& stream) = 0;
    virtual void Deserialize(qvvBinInputStream& stream) = 0;
};

} // namespace VerifierUtil
