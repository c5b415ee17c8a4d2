// The whole-source compiler's own message texts.
#pragma once

namespace qv::lang::rtcomp_msg {

// Driver, sources, labels, fields.
inline constexpr const char* NoSourceForm = "Source code to be compiled could not be found.  Form: ";
// The form without a name: it has no colon at its end, so nothing is meant to follow it.
inline constexpr const char* NoSource = "Source code to be compiled could not be found";
inline constexpr const char* FatalDuringCompile = "Fatal error during compilation process.";
// Can be known only at the end of the source. A wrong ending command met earlier has its own
// texts, WrongEnd1 to WrongEnd3.
inline constexpr const char* OpenStructure =
    "You have reached the end of the source file and a structure is still open.  You have forgoten a(n): ";
inline constexpr const char* TooManyLibs = "Too many library/Include files: ";
// The 30 is part of the text and does not follow the compiler's limit, so the two have to be
// changed together.
inline constexpr const char* TooManyLoaded = "You have tried to include more than 30 library and include files";
// The parts go around the file name: "The file: " + MENU + the next two parts reads "The file:
// MENU could not be found in either the Source Path or in the Library Path."
inline constexpr const char* FileNotFound1 = "The file: ";
inline constexpr const char* FileNotFound2 = " could not be found in either the ";
inline constexpr const char* FileNotFound3 = "Source Path or in the Library Path.";
// Another ending for FileNotFound1 and the name, used in place of parts 2 and 3.
inline constexpr const char* FileNotInStore = " could not be found in WQELFMGR";
inline constexpr const char* LoadFailed =
    "Error while trying to load source file (you may have run out of memory or resources):";
inline constexpr const char* NoLines = "The source file did not have any lines:";
inline constexpr const char* LabelNotFound = "Label not found within code: ";
// The same failure as LabelNotFound with a hint added: the cause may be the way a CMD was called
// and not a missing label.
inline constexpr const char* LabelNotFoundParens =
    "Label not found with code, it may be due to putting parentheses around values that are passed in a CMD: ";
inline constexpr const char* DuplicateLabel = "Duplicate Label: ";
// A whole source may take fields from two places, so the text names both.
inline constexpr const char* FieldNotDefined =
    "This field was used in the program.  It must be either DEFINEd or in the Data Dictionary: ";
inline constexpr const char* InvalidDirective = "Invalid Compiler Directive: ";
// This text and the next keep apart the two buffers that appendCommand() can find full: operand
// blocks here, command records there.
inline constexpr const char* SpecBufferSmall = "The Compiled Code Buffer is too small.";
inline constexpr const char* RunCodeBufferSmall = "The Run Code Buffer is too small.";
// Goes with addLabel() returning 0.
inline constexpr const char* TooManyLabels =
    "The label table is full.  Please increase the Number of Labels on the Defaults page and recompile this program: ";
// Concerns a field the dictionary does know but which could not be entered in the program's list,
// unlike FieldNotDefined.
inline constexpr const char* DictFieldNotAdded = "Error during Add Dict Field to Field List: ";
// The old text of this message is the cipher phrase of enciphered forms: shown, it would give
// the key away, so it says the same in words of our own.
inline constexpr const char* TooManyFields =
    "The field list is full.  Please increase the Number of Fields on the Defaults page and recompile this program: ";
// Forms and report templates are read by the screens subsystem, which is not there yet.
inline constexpr const char* ReportNotFound = "Report not found: ";
// A caption and not a message, so it does not belong in front of a quoted name.
inline constexpr const char* ReportNotFoundCaption = "rtcompfull";
inline constexpr const char* ReportNotLoaded = "The Report File Name could not be found: ";
inline constexpr const char* ReportNotLoadedDev = "Unable to load report form: ";
// The case where reportTemplateReader() is still nullptr; the template itself may be in order.
inline constexpr const char* NoTemplateReader = "No report template reader is installed in this program: ";
inline constexpr const char* FormNotFound = "Form not found: ";
inline constexpr const char* FormNotLoaded = "Unable to load form: ";
// Applies to a number written as the array specifier: 3 is accepted, 2.5 is not.
inline constexpr const char* ScreenFieldIndexNotInteger =
    "If you specify a numeric value as the array specifier in a screen field it must be a legal integer value: ";
// The index is a proper integer here but beyond the array, such as 11 for a field of 10 elements.
inline constexpr const char* ScreenFieldIndexTooLarge =
    "The array element specified in a screen field is greater than the maximum number of elements for the field: ";

// Commands and structures.
inline constexpr const char* CommandNotFound = "The command was not found: ";
// A routine whose calls could never reach it: the built-in function or the command of that
// name always wins.
inline constexpr const char* FuncNamedAsFunction =
    "A FUNC cannot have the name of a built-in function, whose calls would run the function instead: ";
inline constexpr const char* CmdNamedAsCommand =
    "A CMD cannot have the name of a command, whose calls would run the command instead: ";
inline constexpr const char* NotAllowedOption = "This is not an allowed Option: ";
inline constexpr const char* NotPartOfCommand = "This Option is not part of the command: ";
inline constexpr const char* NoLabelValue = "***645***";
inline constexpr const char* MustHaveFD = "You must have the FD in this command.";
// The refused item is quoted after the text; an expression such as A+B is neither a regular field
// nor a constant.
inline constexpr const char* ChainWith =
    "You can only have regular fields and constants in the CHAIN xxx WITH option.  You used: ";
// Tells of a default and not of a refusal: by its own words the command goes on with type M.
inline constexpr const char* NoFindType =
    "A Find Type has not been specified in this FINDV command.  It will default to M";
// Keys can come only from the dictionary, so unlike FieldNotDefined this text offers no DEFINE as
// a way out.
inline constexpr const char* KeyNotFound = "This key was not found in the data dictionary: ";
// Depth counts, not the total: 60 IF blocks one after another are only one deep, while 51 inside
// each other are too many.
inline constexpr const char* TooManyStructures =
    "You have stacked more than 50 control structures.  Reduce the complexity of this program.";
// For an ending command when no structure is open at all; if one is open but of another kind, the
// three WrongEnd texts apply.
inline constexpr const char* EndWithoutBegin =
    "You have an End Structure type command without a corresponding Begin type command.";
// The two commands go after parts 1 and 3: with ENDIF and ENDS it reads "You have used a ENDIF
// structure ending command when the program expected a ENDS". The spaces at the joins are in the
// parts.
inline constexpr const char* WrongEnd1 = "You have used a ";
inline constexpr const char* WrongEnd2 = " structure ending command ";
inline constexpr const char* WrongEnd3 = "when the program expected a ";
inline constexpr const char* ElseWithoutIf = "You have used an ELSE command without first using an IF";
inline constexpr const char* EndifWithoutIf = "ENDIF command without an active IF command";
// An IF is open here, which sets this apart from ElseWithoutIf; a second ELSE in the same IF leads
// to it.
inline constexpr const char* DoubleElse =
    "An error has occurred during the compilation of the ELSE command.  Possible double ELSE within the IF / ENDIF structure.";
// The texts for leaving or repeating a loop name the command and its loop in full, so nothing is
// appended. LOOP and EXIT belong to WHILE, the F forms to FOR and the S forms to SCAN.
inline constexpr const char* LoopWithoutWhile = "LOOP command without active WHILE";
inline constexpr const char* ExitWithoutWhile = "EXIT command without active WHILE";
inline constexpr const char* LoopIfWithoutWhile = "LOOP_IF command without active WHILE";
inline constexpr const char* ExitIfWithoutWhile = "EXIT_IF command without active WHILE";
inline constexpr const char* CaseNotDo = "All CASE commands must be DO types: ";
inline constexpr const char* CaseWithoutSelect = "CASE command without active SELECT command";
inline constexpr const char* SelectProblem = "Problem in the SELECT|CASE structure";
inline constexpr const char* OtherwiseWithoutSelect = "OTHERWISE command without active SELECT command";
inline constexpr const char* EndcWithoutSelect = "ENDC command without active SELECT command";
inline constexpr const char* FloopWithoutFor = "FLOOP command without active FOR command";
inline constexpr const char* FexitWithoutFor = "FEXIT command without active FOR command";
inline constexpr const char* FloopIfWithoutFor = "FLOOP_IF command without active FOR";
inline constexpr const char* FexitIfWithoutFor = "FEXIT_IF command without active FOR";
inline constexpr const char* SloopWithoutScan = "SLOOP command without active SCAN";
inline constexpr const char* SloopIfWithoutScan = "SLOOP_IF command without active SCAN";
inline constexpr const char* SexitWithoutScan = "SEXIT command without active SCAN";
inline constexpr const char* SexitIfWithoutScan = "SEXIT_IF command without active SCAN";
inline constexpr const char* EndsWithoutScan = "ENDS command without active SCAN";
inline constexpr const char* UnknownModifier = "An unknown command modifier was found: ";
// The start, stop and step values have separate texts, so the programmer learns which one is
// absent.
inline constexpr const char* NoForInit = "No init value in FOR/NEXT loop";
inline constexpr const char* NoForStop = "No stop value in FOR/NEXT loop";
inline constexpr const char* NoForStep = "No step value in FOR/NEXT loop";
// Counts the labels of one ON command; the 50 has nothing to do with the nesting limit in
// TooManyStructures.
inline constexpr const char* TooManyOnLabels = "An ON command may name at most 50 labels: ";
// CASE 3 passes, CASE 2.5 does not.
inline constexpr const char* CaseValueNotInteger = "The value of a CASE command must be an integer: ";
inline constexpr const char* SelectWithoutCase = "A SELECT structure needs at least one CASE: ";
// A warning only, since words after IF/RET may be a remark. The two literals are joined without a
// separator, so the space after Value must stay.
inline constexpr const char* IfRetValue =
    "You may be returning a value in an IF/RET command.  If that's the case you need to use IF ... THEN RET Value "
    "instead.  If this is a remark you can ignore this warning error.  The value you may be returning is:  ";
inline constexpr const char* NumericFieldNotConverted = "A numeric field could not be converted: ";
// Goes with fileBuffer() returning 0. Different names count, so using one file many times takes a
// single entry.
inline constexpr const char* TooManyFiles = "You have used too many different files.";
inline constexpr const char* ElseIfModifier = "An ELSE_IF command cannot have a one-line modifier: ";

// DEFINE.
inline constexpr const char* FieldNameAlpha = "The first character of a field name must be alpha (A to Z): ";
// The same 15 characters by which the in-memory target compares names; longer names could differ
// only in a part that is cut off.
inline constexpr const char* FieldNameLength = "Maximum field name length is 15 characters: ";
inline constexpr const char* DefineNoNames = "You have a DEFINE command without any field names.";
inline constexpr const char* FieldTypeLetters = "Field type must be one of: I,B,R,P,T,D,N,L,A or F: ";
inline constexpr const char* SizeError = "Size error: ";
inline constexpr const char* DecSizeError = "Dec size error: ";
inline constexpr const char* MaxDec = "Maximum number of dec characters is 8: ";
inline constexpr const char* ArrayError = "Array error: ";
// The type decides how the Init value is converted, so it has to be known before the value is
// read.
inline constexpr const char* InitBeforeType = "You cannot put the Init value before the field type.";
// The type letter goes between the two parts, whose spaces already separate it.
inline constexpr const char* InitForType1 = "You cannot specify an Init value for a type ";
inline constexpr const char* InitForType2 = " field.";
// For A fields the type alone is not enough: the size must come before the value too.
inline constexpr const char* InitBeforeSize = "In an A type field you must specify size before the Init value.";
inline constexpr const char* InitValueBad = "This Init value does not fit the field type: ";
inline constexpr const char* TypeChangedFromO = "Field type changed from O to ";
// One Value option cannot be shared out among several names or elements, so it needs exactly one
// field that is not an array.
inline constexpr const char* ValueAndMany =
    "You cannot have a Value option and multiple field names or array elements";
inline constexpr const char* AlreadyDefined =
    "This field has been previously defined, or is in the Data Dictionary.  It cannot be defined again: ";

// Formats.
inline constexpr const char* ScreenBufferFull =
    "The compiler has used then entire Screen Buffer.  Please increase the Screen Buffer size on the Defaults page and recompile this program.";
inline constexpr const char* TooManyMounts = "You have included too many MOUNT or REMOUNT commands in this program.";
inline constexpr const char* MountWithoutFormat = "You have a MOUNT command without a corresponding format: ";
// Three names for a format with two markers are too many; the text says nothing against fewer
// names than markers.
inline constexpr const char* MoreNamesThanMarkers = "You have more field names than markers in the format: ";
inline constexpr const char* TooManyFormats = "A program may hold at most 20 formats: ";
// A limit on the size of one format, while TooManyFormats limits their number. Both figures are
// fixed in the texts.
inline constexpr const char* FormatTooLarge = "A compiled format may hold at most 20000 bytes: ";

}  // namespace qv::lang::rtcomp_msg
