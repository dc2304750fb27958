// The C form of the reconciliation (IAPCReconciliation.h) over the C++ one:
// the answers' texts become the records reconcile() takes, and its plan is
// copied into storage the plan points into. No exception leaves these
// functions.

#include "IAPCReconciliation.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPReconciliation.h"

struct VelmoraIAPRunAnswers {
    velmora::RunAnswers answers;
};

namespace {

std::string text(const char* bytes, size_t size) {
    return bytes == nullptr ? std::string() : std::string(bytes, size);
}

// What a plan's pointers point into.
struct PlanStorage {
    velmora::ReconciliationPlan plan;
    std::vector<VelmoraIAPGrant> grants;
    std::vector<const char*> consume;
    std::vector<const char*> forget;
};

void empty(VelmoraIAPPlan* plan) {
    std::memset(plan, 0, sizeof *plan);
}

}  // namespace

extern "C" {

VelmoraIAPRunAnswers* VelmoraIAP_createRunAnswers(void) {
    return new (std::nothrow) VelmoraIAPRunAnswers;
}

int VelmoraIAP_addPaymentAnswer(VelmoraIAPRunAnswers* run, int code, const char* json,
                                size_t jsonSize) {
    if (run == nullptr) {
        return 0;
    }
    try {
        run->answers.payment(code, velmora::purchaseFromAnswer(text(json, jsonSize)));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int VelmoraIAP_addConsumptionAnswer(VelmoraIAPRunAnswers* run, int code, const char* json,
                                    size_t jsonSize) {
    if (run == nullptr) {
        return 0;
    }
    try {
        run->answers.consumption(
            code, velmora::recordsFromAnswer<velmora::ConsumeVo>(text(json, jsonSize)));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void VelmoraIAP_destroyRunAnswers(VelmoraIAPRunAnswers* run) {
    delete run;
}

int VelmoraIAP_reconcile(const char* ownedJson, size_t ownedJsonSize, const char* const* grantedIds,
                         size_t grantedCount, const VelmoraIAPRunAnswers* run,
                         VelmoraIAPPlan* plan) {
    if (plan == nullptr) {
        return 0;
    }
    empty(plan);
    try {
        velmora::PurchaseIdSet granted;
        for (size_t i = 0; grantedIds != nullptr && i < grantedCount; ++i) {
            if (grantedIds[i] != nullptr) {
                granted.insert(grantedIds[i]);
            }
        }
        const velmora::RunAnswers none{};
        const velmora::RunAnswers& answers = run != nullptr ? run->answers : none;
        std::unique_ptr<PlanStorage> storage(new PlanStorage);
        storage->plan =
            ownedJson == nullptr
                ? velmora::reconcile(granted, answers)
                : velmora::reconcile(velmora::recordsFromAnswer<velmora::OwnedProductVo>(
                                         std::string(ownedJson, ownedJsonSize)),
                                     granted, answers);
        for (const velmora::Grant& grant : storage->plan.grant) {
            storage->grants.push_back(VelmoraIAPGrant{
                grant.purchaseId.c_str(), grant.itemId.c_str(), grant.consumable ? 1 : 0,
                grant.passThroughParam.c_str(), grant.passThroughParam.size()});
        }
        for (const std::string& id : storage->plan.consume) {
            storage->consume.push_back(id.c_str());
        }
        for (const std::string& id : storage->plan.forget) {
            storage->forget.push_back(id.c_str());
        }
        plan->grant = storage->grants.data();
        plan->grantCount = storage->grants.size();
        plan->consume = storage->consume.data();
        plan->consumeCount = storage->consume.size();
        plan->forget = storage->forget.data();
        plan->forgetCount = storage->forget.size();
        plan->storage = storage.release();
        return 1;
    } catch (const std::bad_alloc&) {
        empty(plan);
        return 0;
    }
}

void VelmoraIAP_freePlan(VelmoraIAPPlan* plan) {
    if (plan == nullptr) {
        return;
    }
    delete static_cast<PlanStorage*>(plan->storage);
    empty(plan);
}

}  // extern "C"
