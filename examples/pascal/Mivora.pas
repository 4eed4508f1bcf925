unit Mivora;

{ Import unit for Mivora.dll: one function, SendSMS, exported by name and at
  ordinal 1 with the stdcall convention (32-bit; 64-bit Windows has only one).
  Works with Delphi 2009 or later and with Free Pascal, for Win32 and Win64; on
  Linux it binds libMivora.so, the library's native build.

  Host strings. Every text crossing the boundary is a pointer to the first UTF-16
  code unit of a counted, reference-counted string; twelve bytes precede it:

    offset -12  Word     code page     (1200 for UTF-16)
    offset -10  Word     element size  (2; 1 for 8-bit text in that code page)
    offset  -8  LongInt  reference count (-1 constant, 1 or more holders)
    offset  -4  LongInt  length in elements, without the terminating #0

  This is exactly the memory of a Delphi UnicodeString on 32-bit Windows (and of
  a Free Pascal UnicodeString on i386), so there a string variable can be passed
  as it is:

      SendResult := SendSMS(PWideChar(Pointer(Number)), PWideChar(Pointer(OutcomeText)), Retorno);

  Cast through Pointer: an empty string then becomes nil, which the library
  reads as the empty text, whereas PWideChar('') points at a static #0 that has
  no header. The library holds a reference to each input during the call, gives
  it back before it returns, and never changes or frees it.

  64-bit Windows. Load the 64-bit Mivora.dll (a process loads only a DLL of its
  own bitness); there is one calling convention, and the library reads the same
  twelve bytes before the text. A 64-bit Delphi UnicodeString has four bytes of
  padding in front of them (a 16-byte header) and can still be passed as it is;
  the library's outcome texts have that same 16-byte header. A 64-bit Free
  Pascal string cannot: its header is 24 bytes, with a 64-bit count and length.
  There, and on any other target, build the texts with MakeHostText, which makes
  the exact layout anywhere.

  Retorno. Declare it as PWideChar and set it to nil before the call, never as
  UnicodeString: the outcome text lives in the library's own heap, and a
  UnicodeString variable would make the host's memory manager free it when the
  variable goes out of scope. Copy it (HostTextToString, or simply assign it to
  a UnicodeString, which copies up to the #0) and never free it. Give it back
  in one of two ways: pass the same variable to the next call, or call
  ReleaseOutcome(Retorno) once it is copied (an atomic decrement of its count;
  the library frees it on a later call or when it is unloaded). Copy it before
  unloading the library, and never use one Retorno from two threads at once.
  Unloading (FreeLibrary) frees every outcome text: set Retorno := nil right
  after it, or the next call after a new load reads freed memory, which the
  library cannot tell from a live text (a wrong outcome, or a crash).

  Mivora.ini is read from the host's current working directory. }

{$IFDEF FPC}
  {$MODE DELPHI}
{$ELSE}
  {$POINTERMATH ON} { PByte arithmetic in the helpers }
{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  MivoraLibrary = 'Mivora.dll';
{$ELSE}
  MivoraLibrary = 'Mivora'; { libMivora.so }
{$ENDIF}

{ 1: the gateway accepted the message and Retorno holds its message id.
  0: not sent; Retorno says why, in Portuguese. By ordinal, the same
  declaration ends in "external MivoraLibrary index 1". }
function SendSMS(Number, Message: PWideChar; var Retorno: PWideChar): LongInt;
  {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF}
  external MivoraLibrary name 'SendSMS';

type
  PHostTextHeader = ^THostTextHeader;
  THostTextHeader = packed record
    CodePage: Word;
    ElementSize: Word;
    RefCount: LongInt;
    Length: LongInt;
  end;

{ A host string of S in the host's heap, with the count 1; nil for ''.
  Release it with FreeHostText after the call. }
function MakeHostText(const S: UnicodeString): PWideChar;
procedure FreeHostText(P: PWideChar);

{ A copy of any host string, Retorno included; '' for nil. }
function HostTextToString(P: PWideChar): UnicodeString;

{ Gives up the outcome in Retorno once it is copied: its reference count is
  decremented atomically (a constant is left alone) and Retorno becomes nil. }
procedure ReleaseOutcome(var Retorno: PWideChar);

implementation

{$IFNDEF FPC}
uses
  Windows; { InterlockedDecrement }
{$ENDIF}

function HeaderOf(P: PWideChar): PHostTextHeader;
begin
  Result := PHostTextHeader(PByte(P) - SizeOf(THostTextHeader));
end;

function MakeHostText(const S: UnicodeString): PWideChar;
var
  Block: PByte;
  Header: PHostTextHeader;
  Units: Integer;
begin
  Result := nil;
  Units := Length(S);
  if Units = 0 then
    Exit;
  GetMem(Block, SizeOf(THostTextHeader) + (Units + 1) * SizeOf(WideChar));
  Header := PHostTextHeader(Block);
  Header^.CodePage := 1200;
  Header^.ElementSize := SizeOf(WideChar);
  Header^.RefCount := 1;
  Header^.Length := Units;
  Result := PWideChar(Block + SizeOf(THostTextHeader));
  Move(S[1], Result^, Units * SizeOf(WideChar));
  Result[Units] := #0;
end;

procedure FreeHostText(P: PWideChar);
begin
  if P <> nil then
    FreeMem(HeaderOf(P));
end;

function HostTextToString(P: PWideChar): UnicodeString;
var
  Header: PHostTextHeader;
  I: Integer;
begin
  Result := '';
  if P = nil then
    Exit;
  Header := HeaderOf(P);
  if Header^.ElementSize = SizeOf(WideChar) then
  begin
    SetLength(Result, Header^.Length);
    if Header^.Length > 0 then
      Move(P^, Result[1], Header^.Length * SizeOf(WideChar));
  end
  else
  begin
    { 8-bit text: only the library's inputs can be such; shown byte by byte }
    SetLength(Result, Header^.Length);
    for I := 1 to Header^.Length do
      Result[I] := WideChar(PByte(P)[I - 1]);
  end;
end;

procedure ReleaseOutcome(var Retorno: PWideChar);
var
  Header: PHostTextHeader;
begin
  if Retorno = nil then
    Exit;
  Header := HeaderOf(Retorno);
  if Header^.RefCount >= 1 then
{$IFDEF FPC}
    InterLockedDecrement(Header^.RefCount);
{$ELSE}
    InterlockedDecrement(PInteger(@Header^.RefCount)^);
{$ENDIF}
  Retorno := nil;
end;

end.
