// The part of UnrealBuildTool's rules API (UE 4.18) that module rules use,
// with the shapes the engine's public sources give them. Only what a
// Build.cs can name is here; rules_loader.cs plays the build tool.

using System;
using System.Collections.Generic;
using System.IO;

namespace UnrealBuildTool
{
    public enum UnrealTargetPlatform { Unknown, Win32, Win64, Mac, XboxOne, PS4, IOS, Android, HTML5, Linux, AllDesktop, TVOS, Switch }

    public enum UnrealTargetConfiguration { Unknown, Debug, DebugGame, Development, Shipping, Test }

    public enum TargetType { Game, Editor, Client, Server, Program }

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
        public enum PCHUsageMode { Default, NoSharedPCHs, UseSharedPCHs, UseExplicitOrSharedPCHs, NoPCHs }

        // Set by the build tool before the constructor runs.
        internal FileReference File;

        public ModuleRules(ReadOnlyTargetRules Target) { this.Target = Target; }

        public readonly ReadOnlyTargetRules Target;
        public string ModuleDirectory { get { return Path.GetDirectoryName(File.FullName); } }

        public PCHUsageMode PCHUsage = PCHUsageMode.Default;
        public bool bFasterWithoutUnity = false;
        public bool bEnableExceptions = false;
        public bool bUseRTTI = false;
        public List<string> PublicDependencyModuleNames = new List<string>();
        public List<string> PrivateDependencyModuleNames = new List<string>();
        public List<string> PublicIncludePaths = new List<string>();
        public List<string> PrivateIncludePaths = new List<string>();
        public List<string> PublicLibraryPaths = new List<string>();
        public List<string> PublicAdditionalLibraries = new List<string>();
        public List<string> ExternalDependencies = new List<string>();
        public List<ReceiptProperty> AdditionalPropertiesForReceipt = new List<ReceiptProperty>();
    }

    public enum ConfigHierarchyType { Game, Engine, EditorPerProjectUserSettings, Editor, Input }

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
        public static ConfigHierarchy ReadHierarchy(ConfigHierarchyType Type, DirectoryReference ProjectDir, UnrealTargetPlatform Platform)
        {
            return new ConfigHierarchy(ConfigFiles.Read(Type.ToString(), ProjectDir == null ? null : ProjectDir.FullName));
        }
    }
}
