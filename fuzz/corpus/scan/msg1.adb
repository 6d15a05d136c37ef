procedure Mission1 is
begin
end Mission1;
procedure Autre is
