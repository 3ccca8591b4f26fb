#pragma once
// LimitedJoint: the settings that hinges and sliders share: a low and a high stop (plus or minus
// infinity for none), the bounce at the stops, and the stops' ERP and CFM. Setters store the
// value and pass it to the solver at once while the joint is in a world; the stored values
// reach the solver when it is added, in the order bounce, high stop, low stop, ERP, CFM. Bounce,
// ERP and CFM lie in [0, 1], and each kind says which stops it accepts: a setter refuses any
// other value with a log line and keeps the stored one, since the settings come from scene
// files.
#include "physics/Joint.h"

namespace PhysTesk {

class LimitedJoint : public Joint {
public:
    ~LimitedJoint() override = default;

    void addedToWorld(World* world) override;

    void setLoStop(float stop);
    void setHiStop(float stop);
    void setBounce(float bounce);
    void setStopERP(float erp);
    void setStopCFM(float cfm);

    float getLoStop() const { return mLoStop; }
    float getHiStop() const { return mHiStop; }
    float getBounce() const { return mBounce; }
    float getStopERP() const { return mStopERP; }
    float getStopCFM() const { return mStopCFM; }

protected:
    // kind names the joint in log lines ("Hinge"); it must outlive the joint.
    LimitedJoint(Body* body0, Body* body1, const char* kind);
    LimitedJoint(const LimitedJoint& other) = default;
    // Whether the kind accepts the stop; logs the refusal of the setter when it does not.
    virtual bool acceptsStop(const char* setter, float stop) const = 0;

private:
    bool acceptsUnitValue(const char* setter, float value) const;

    const char* mKind;
    float mLoStop;
    float mHiStop;
    float mBounce;
    float mStopERP;
    float mStopCFM;
};

} // namespace PhysTesk
