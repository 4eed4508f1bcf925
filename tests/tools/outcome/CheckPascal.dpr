{ The Pascal copy of the outcome rule (MivoraOutcomeOf of Mivora.pas) over
  cases.txt: CheckPascal CASES. }
program CheckPascal;

{$MODE DELPHI}

uses
  Mivora;

function Unescaped(const S: UnicodeString): UnicodeString;
var
  I: Integer;
begin
  Result := '';
  I := 1;
  while I <= Length(S) do
  begin
    if (S[I] = '\') and (I < Length(S)) and ((S[I + 1] = 'r') or (S[I + 1] = 'n')) then
    begin
      if S[I + 1] = 'r' then
        Result := Result + #13
      else
        Result := Result + #10;
      Inc(I, 2);
    end
    else
    begin
      Result := Result + S[I];
      Inc(I);
    end;
  end;
end;

var
  Cases: TextFile;
  Line: RawByteString;
  Fields: array[0..2] of RawByteString;
  Text: UnicodeString;
  Expected, Got, SendResult, Field, I, Failures: Integer;
begin
  Failures := 0;
  AssignFile(Cases, ParamStr(1));
  Reset(Cases);
  while not Eof(Cases) do
  begin
    ReadLn(Cases, Line);
    if (Line = '') or (Line[1] = '#') then
      Continue;
    Field := 0;
    Fields[0] := '';
    Fields[1] := '';
    Fields[2] := '';
    for I := 1 to Length(Line) do
      if (Line[I] = #9) and (Field < 2) then
        Inc(Field)
      else
        Fields[Field] := Fields[Field] + Line[I];
    if Fields[0] = 'ACCEPTED' then
      Expected := MivoraAccepted
    else if Fields[0] = 'NOT_SENT' then
      Expected := MivoraNotSent
    else
      Expected := MivoraMaybeSent;
    SendResult := Ord(Fields[1][1]) - Ord('0');
    Text := Unescaped(UTF8Decode(Fields[2]));
    Got := MivoraOutcomeOf(SendResult, PWideChar(Text));
    if Got <> Expected then
    begin
      WriteLn(Fields[2], ' (result ', SendResult, '): ', Got, ', expected ', Expected);
      Inc(Failures);
    end;
  end;
  CloseFile(Cases);
  if Failures > 0 then
    Halt(1);
end.
