// The part of UnrealBuildTool's rules API (UE 4.27, the last UE4) that module
// rules use, with the shapes the engine's public sources give them: the
// platform is a struct, paths are in Tools.DotNETCommon, receipt properties
// take two strings, and the forms that 4.19 to 4.24 deprecated are marked
// [Obsolete], so that the C# compiler warns where a Build.cs still uses them.
// rules_loader.cs plays the build tool.

using System;
using System.Collections.Generic;
using System.IO;
using Tools.DotNETCommon;

namespace Tools.DotNETCommon
{
    public class FileReference
    {
        public readonly string FullName;
        public FileReference(string InPath) { FullName = Path.GetFullPath(InPath); }
        public DirectoryReference Directory { get { return new DirectoryReference(Path.GetDirectoryName(FullName)); } }
        public override string ToString() { return FullName; }
    }

    public class DirectoryReference
    {
        public readonly string FullName;
        public DirectoryReference(string InPath) { FullName = Path.GetFullPath(InPath); }
        public static DirectoryReference FromFile(FileReference File) { return File == null ? null : File.Directory; }
        public override string ToString() { return FullName; }
    }
}

namespace UnrealBuildTool
{
    public partial struct UnrealTargetPlatform
    {
        readonly string Name;
        UnrealTargetPlatform(string InName) { Name = InName; }

        public static readonly UnrealTargetPlatform Win32 = new UnrealTargetPlatform("Win32");
        public static readonly UnrealTargetPlatform Win64 = new UnrealTargetPlatform("Win64");
        public static readonly UnrealTargetPlatform Mac = new UnrealTargetPlatform("Mac");
        public static readonly UnrealTargetPlatform IOS = new UnrealTargetPlatform("IOS");
        public static readonly UnrealTargetPlatform Android = new UnrealTargetPlatform("Android");
        public static readonly UnrealTargetPlatform Linux = new UnrealTargetPlatform("Linux");

        public static bool operator ==(UnrealTargetPlatform A, UnrealTargetPlatform B) { return A.Name == B.Name; }
        public static bool operator !=(UnrealTargetPlatform A, UnrealTargetPlatform B) { return A.Name != B.Name; }
        public override bool Equals(object Other) { return Other is UnrealTargetPlatform && this == (UnrealTargetPlatform)Other; }
        public override int GetHashCode() { return Name == null ? 0 : Name.GetHashCode(); }
        public override string ToString() { return Name; }
    }

    public enum UnrealTargetConfiguration { Unknown, Debug, DebugGame, Development, Shipping, Test }

    public enum TargetType { Game, Editor, Client, Server, Program }

    public class BuildException : Exception
    {
        public BuildException(string Format, params object[] Arguments) : base(string.Format(Format, Arguments)) { }
    }

    public class ReceiptProperty
    {
        public string Name;
        public string Value;
        public ReceiptProperty(string InName, string InValue) { Name = InName; Value = InValue; }
    }

    public class ReceiptPropertyList : List<ReceiptProperty>
    {
        public void Add(string Name, string Value) { base.Add(new ReceiptProperty(Name, Value)); }

        [Obsolete("Constructing a ReceiptProperty object is deprecated. Call ReceiptPropertyList.Add() with the name and value instead.")]
        public new void Add(ReceiptProperty Property) { base.Add(Property); }
    }

    // The Android part of the target: the architectures given on the build
    // tool's command line (-Architectures=arm64+x64), as the engine's names.
    public class ReadOnlyAndroidTargetRules
    {
        readonly List<string> Inner;
        internal ReadOnlyAndroidTargetRules(List<string> InArchitectures) { Inner = InArchitectures; }
        public IReadOnlyList<string> Architectures { get { return Inner.AsReadOnly(); } }
    }

    public class ReadOnlyTargetRules
    {
        internal ReadOnlyTargetRules(string InName, TargetType InType, UnrealTargetPlatform InPlatform, FileReference InProjectFile, List<string> InArchitectures)
        {
            Name = InName;
            Type = InType;
            Platform = InPlatform;
            ProjectFile = InProjectFile;
            AndroidPlatform = new ReadOnlyAndroidTargetRules(InArchitectures);
        }
        public ReadOnlyAndroidTargetRules AndroidPlatform { get; private set; }
        public string Name { get; private set; }
        public TargetType Type { get; private set; }
        public UnrealTargetPlatform Platform { get; private set; }
        public UnrealTargetConfiguration Configuration { get { return UnrealTargetConfiguration.Development; } }
        public FileReference ProjectFile { get; private set; }
    }

    public class ModuleRules
    {
        public enum PCHUsageMode { Default, NoPCHs, NoSharedPCHs, UseSharedPCHs, UseExplicitOrSharedPCHs }

        // Set by the build tool before the constructor runs.
        internal FileReference File;

        public ModuleRules(ReadOnlyTargetRules Target) { this.Target = Target; }

        public readonly ReadOnlyTargetRules Target;
        public string ModuleDirectory { get { return Path.GetDirectoryName(File.FullName); } }

        public PCHUsageMode PCHUsage = PCHUsageMode.Default;
        public bool bUseUnity = true;

        [Obsolete("bFasterWithoutUnity has been deprecated in favor of setting 'bUseUnity' on a per module basis in BuildConfiguration")]
        public bool bFasterWithoutUnity
        {
            get { return !bUseUnity; }
            set { bUseUnity = !value; }
        }

        public bool bEnableExceptions = false;
        public bool bUseRTTI = false;
        public List<string> PublicDependencyModuleNames = new List<string>();
        public List<string> PrivateDependencyModuleNames = new List<string>();
        public List<string> PublicIncludePaths = new List<string>();
        public List<string> PrivateIncludePaths = new List<string>();
        public List<string> PublicSystemLibraryPaths = new List<string>();

        [Obsolete("PublicLibraryPaths is deprecated: add the full path of each library to PublicAdditionalLibraries, or a system library's folder to PublicSystemLibraryPaths")]
        public List<string> PublicLibraryPaths { get { return PublicSystemLibraryPaths; } }

        public List<string> PublicAdditionalLibraries = new List<string>();
        public List<string> ExternalDependencies = new List<string>();
        public ReceiptPropertyList AdditionalPropertiesForReceipt = new ReceiptPropertyList();
    }

    public enum ConfigHierarchyType { Game, Engine, EditorPerProjectUserSettings, Editor, EditorSettings, InstallBundle, Input, DeviceProfiles, GameUserSettings, Scalability, Hardware, Runtime }

    public class ConfigHierarchy
    {
        readonly Dictionary<string, string> Values;
        internal ConfigHierarchy(Dictionary<string, string> InValues) { Values = InValues; }

        public bool GetString(string SectionName, string KeyName, out string Value)
        {
            return Values.TryGetValue(SectionName + "|" + KeyName, out Value);
        }

        public bool GetBool(string SectionName, string KeyName, out bool Value)
        {
            string Text;
            Value = false;
            return GetString(SectionName, KeyName, out Text) && bool.TryParse(Text, out Value);
        }
    }

    public static partial class ConfigCache
    {
        public static ConfigHierarchy ReadHierarchy(ConfigHierarchyType Type, DirectoryReference ProjectDir, UnrealTargetPlatform Platform, string CustomConfig = "")
        {
            return new ConfigHierarchy(ConfigFiles.Read(Type.ToString(), ProjectDir == null ? null : ProjectDir.FullName));
        }
    }
}
