// A leaf of the scene tree: places one shared part with its own transform.
#pragma once

#include "ZelAssemblyEntity.h"

class ZelPart;

class ZelPartInstance : public ZelAssemblyEntity {
    DECLARE_SERIAL(ZelPartInstance)
public:
    ZelPartInstance() = default;
    ~ZelPartInstance() override;

    void Serialize(CArchive& ar) override;

    // Lets the held part go and holds `part` instead; the same part again changes nothing.
    void SetPart(ZelPart* part);
    ZelPart* GetPart() const { return m_part; }

    int RemoveById(int id) override;
    ZelAssemblyEntity* FindNode(int id) override;
    ZelPart* FindPart(int partId) override;
    int GetNodeType() override;
    ZelAssemblyEntity* AccumulateTransform(int id, ZelTransform& t) override;
    int CountPartInstances() override;
    void ResetMarks() override;
    void RenumberIds(int& counter) override;
    void CollectUserNames(char** list, int& count) override;

private:
    void LetPartGo();

    ZelPart* m_part = nullptr;
};
