// Build rules of the VelmoraIAP module.
//
// The module compiles the JSON library (json98) and the Base64 codec of the
// Android library's tree unchanged. The plug-in folder carries that tree beside
// Source/ (see docs/engine-plugin.md); Private/SharedJson98.cpp and
// Private/SharedBase64.cpp bring the two units into the module, because the
// engine compiles only the files under the module's own folder. The records'
// lists and conversions (IAPRecordLists.h, IAPRecordFields.h) are headers.

using System.IO;
using UnrealBuildTool;

public class VelmoraIAP : ModuleRules
{
    public VelmoraIAP(ReadOnlyTargetRules Target) : base(Target)
    {
        PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

        // The shared units keep file-local helpers of their own; compiled one
        // file at a time they cannot meet the module's.
        bFasterWithoutUnity = true;

        PublicDependencyModuleNames.Add("Core");

        string SharedSourceDir = Path.GetFullPath(
            Path.Combine(ModuleDirectory, "..", "..", "app", "src", "main", "cpp", "src"));
        // Public: the records' header declares their members from the shared
        // lists (IAPRecordLists.h).
        PublicIncludePaths.Add(SharedSourceDir);
    }
}
