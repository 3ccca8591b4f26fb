#pragma once
// EndCriteriaNoGeom: the level ends once its physics world holds no dynamic level geometry (no
// body that is not static, has a shape and has collision category 128; strands are not geometry).
#include "game/levels/EndCriteria.h"

class EndCriteriaNoGeom : public EndCriteria {
public:
    static const unsigned long DYNAMIC_GEOMETRY_CATEGORY = 128;
    bool isMet() override;
    EndCriteria* clone() const override { return new EndCriteriaNoGeom(); }
};
